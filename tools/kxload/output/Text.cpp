#include "tools/kxload/output/Text.h"

#include <cstdio>

namespace kxload {

namespace {

// Code points of 0x80..0x9F; the five unassigned bytes become U+FFFD.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// A lead byte of UTF-8: how many bytes its sequence has, and the range its
// second byte must lie in (this range is what rules out overlong forms,
// surrogates and code points above U+10FFFF).  Later bytes are 80..BF.
struct LeadRow {
    uint8_t first, last;  // lead bytes
    uint8_t length;
    uint8_t secondLow, secondHigh;
};

constexpr LeadRow kLeadRows[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF},  // below A0 it would be overlong
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F},  // above 9F it would be a surrogate
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF},  // below 90 it would be overlong
    {0xF1, 0xF3, 4, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x80, 0x8F},  // above 8F it would pass U+10FFFF
};

const LeadRow* FindLead(uint8_t byte) {
    for (const LeadRow& row : kLeadRows) {
        if (byte >= row.first && byte <= row.last) return &row;
    }
    return nullptr;  // ASCII, a continuation byte, C0, C1 or F5..FF
}

char Cp1252Byte(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i) {
        if (c != 0xFFFD && kHighControls[i] == c) return static_cast<char>(0x80 + i);
    }
    return '?';
}

// Marks that turn the direction of the text after them, and the two
// separators some terminals take for a line break.
bool IsDirectionOrSeparatorMark(char32_t c) {
    return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0x2028 || c == 0x2029 || c == 0x061C;
}

void AppendEscape(std::string& out, const char* format, unsigned value) {
    char escape[16];
    std::snprintf(escape, sizeof escape, format, value);
    out += escape;
}

}  // namespace

Utf8Step DecodeUtf8(std::string_view text, size_t at) {
    const auto lead = static_cast<uint8_t>(text[at]);
    if (lead < 0x80) return {lead, 1, true};
    const LeadRow* row = FindLead(lead);
    if (row == nullptr) return {0, 1, false};
    char32_t c = lead & (0x7F >> row->length);
    for (size_t i = 1; i < row->length; ++i) {
        if (at + i >= text.size()) return {0, i, false};  // cut short
        const auto next = static_cast<uint8_t>(text[at + i]);
        const uint8_t low = i == 1 ? row->secondLow : 0x80;
        const uint8_t high = i == 1 ? row->secondHigh : 0xBF;
        if (next < low || next > high) return {0, i, false};
        c = c << 6 | (next & 0x3F);
    }
    return {c, row->length, true};
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string LibraryText(const char* cp1252) { return cp1252 != nullptr ? Cp1252ToUtf8(cp1252) : std::string(); }

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    for (size_t at = 0; at < utf8.size();) {
        const Utf8Step step = DecodeUtf8(utf8, at);
        out += step.wellFormed ? Cp1252Byte(step.codePoint) : '?';
        at += step.length;
    }
    return out;
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char ch : text) {
        auto byte = static_cast<uint8_t>(ch);
        AppendUtf8(out, byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : char32_t{byte});
    }
    return out;
}

std::string Shown(std::string_view text, bool keepNewlines) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const Utf8Step step = DecodeUtf8(text, at);
        const char32_t c = step.codePoint;
        if (!step.wellFormed) {
            for (size_t i = 0; i < step.length; ++i) AppendEscape(out, "\\x%02x", static_cast<uint8_t>(text[at + i]));
        } else if (c == '\n' && keepNewlines) {
            out += '\n';
        } else if (c < 0x20 || c == 0x7F) {
            AppendEscape(out, "\\x%02x", static_cast<unsigned>(c));
        } else if ((c >= 0x80 && c < 0xA0) || IsDirectionOrSeparatorMark(c)) {
            AppendEscape(out, "\\u%04x", static_cast<unsigned>(c));
        } else {
            out.append(text, at, step.length);
        }
        at += step.length;
    }
    return out;
}

std::string ShownPadded(std::string_view text, size_t columns) {
    std::string shown = Shown(text);
    size_t characters = 0;
    for (char ch : shown) characters += (static_cast<uint8_t>(ch) & 0xC0) != 0x80;
    if (characters < columns) shown.append(columns - characters, ' ');
    return shown;
}

}  // namespace kxload
