#include "loader/qt/Cp1252.h"

#include <array>

namespace {

// Characters of the bytes 0x80..0x9F; the five bytes Windows-1252 leaves
// unassigned keep the C1 control of the same value, so every byte decodes
// and encodes back to itself.  0xA0..0xFF are the Latin-1 characters.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

constexpr std::array<char16_t, 128> MakeUpperHalf() {
    std::array<char16_t, 128> table{};
    for (int i = 0; i < 32; ++i) table[i] = kHighControls[i];
    for (int i = 32; i < 128; ++i) table[i] = static_cast<char16_t>(0x80 + i);
    return table;
}

// Unicode character of each byte 0x80..0xFF.
constexpr std::array<char16_t, 128> kUpperHalf = MakeUpperHalf();

char EncodeOne(char32_t c) {
    if (c < 0x80) return static_cast<char>(c);
    if (c >= 0xA0 && c <= 0xFF) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
    }
    return '?';
}

}  // namespace

QString Cp1252ToUnicode(const std::string& bytes) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == 0) break;
        text.append(QChar(b < 0x80 ? char16_t(b) : kUpperHalf[b - 0x80]));
    }
    return text;
}

std::string UnicodeToCp1252(const QString& text) {
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A surrogate pair is one character outside the basic plane.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            bytes.push_back('?');
            continue;
        }
        bytes.push_back(EncodeOne(c.unicode()));
    }
    return bytes;
}
