/*
 * Converts text between Windows-1252 and UTF-8 and builds JSON text. Bytes 0x80..0x9F go through
 * kHighControls, and every other byte is its own code point. Utf8ToCp1252 decodes one code point
 * at a time and maps it back to one byte. JsonObject gathers its fields as one comma-separated
 * string, which Json wraps in braces.
 */
#include "tools/kxload/Text.h"

#include <cstdint>
#include <cstdio>

namespace kxload {

namespace {

// Code points of 0x80..0x9F; the five unassigned bytes become U+FFFD.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// Writes at most three bytes, which is enough for every code point below 0x10000, e.g. U+20AC
// becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The next character of UTF-8 text, or U+FFFD for a byte that starts none.
char32_t NextCodePoint(std::string_view text, size_t& at) {
    // Requires at < text.size(). The lead byte is consumed even when the result is U+FFFD.
    const auto lead = static_cast<uint8_t>(text[at++]);
    if (lead < 0x80) return lead;
    // The lead byte tells how many continuation bytes follow. A stray 0x80..0xBF gives -1, and a
    // sequence cut short by the end gives U+FFFD; in both cases only the lead byte is consumed.
    const int length = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (length < 0 || at + static_cast<size_t>(length) > text.size()) return 0xFFFD;
    // Keeps the lead's payload bits: 0x1F for two-byte, 0x0F for three-byte and 0x07 for four-byte
    // sequences.
    char32_t c = lead & (0x3F >> length);
    for (int i = 0; i < length; ++i) {
        const auto next = static_cast<uint8_t>(text[at]);
        // A bad continuation byte is left unconsumed, so the next call decodes it on its own.
        if ((next & 0xC0) != 0x80) return 0xFFFD;
        // E.g. C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        c = c << 6 | (next & 0x3F);
        ++at;
    }
    return c;
}

char Cp1252Byte(char32_t c) {
    // ASCII and U+00A0..U+00FF have the same byte values in Windows-1252.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i) {
        // U+FFFD entries are skipped, so U+FFFD never maps to an unassigned byte. E.g. U+20AC is
        // entry 0 and becomes 0x80.
        if (c != 0xFFFD && kHighControls[i] == c) return static_cast<char>(0x80 + i);
    }
    // This includes U+0080..U+009F, which are not in the table.
    return '?';
}

}  // namespace

std::string LibraryText(const char* cp1252) { return cp1252 != nullptr ? Cp1252ToUtf8(cp1252) : std::string(); }

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    for (size_t at = 0; at < utf8.size();) out += Cp1252Byte(NextCodePoint(utf8, at));
    return out;
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    // Leaves a little room for bytes at or above 0x80, which grow to two or three bytes.
    out.reserve(text.size() + text.size() / 8);
    for (char ch : text) {
        auto byte = static_cast<uint8_t>(ch);
        // The five unassigned bytes come out as U+FFFD, which is EF BF BD.
        AppendUtf8(out, byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : char32_t{byte});
    }
    return out;
}

std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    for (char ch : utf8) {
        auto byte = static_cast<uint8_t>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (ch == '\n') {
            out += "\\n";
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

}  // namespace kxload

namespace kxload {

// The value is inserted as it is and must be valid JSON. A key given twice appears twice.
JsonObject& JsonObject::Raw(std::string_view key, std::string_view json) {
    if (!fields_.empty()) fields_ += ", ";
    fields_ += JsonString(key);
    fields_ += ": ";
    fields_ += json;
    return *this;
}

JsonObject& JsonObject::Merge(const JsonObject& other) {
    // The comma is added only when both sides already hold fields.
    if (!fields_.empty() && !other.fields_.empty()) fields_ += ", ";
    fields_ += other.fields_;
    return *this;
}

JsonObject& JsonObject::Number(std::string_view key, int64_t value) { return Raw(key, std::to_string(value)); }
JsonObject& JsonObject::Text(std::string_view key, std::string_view utf8) { return Raw(key, JsonString(utf8)); }
JsonObject& JsonObject::Bool(std::string_view key, bool value) { return Raw(key, value ? "true" : "false"); }

std::string JsonArray(const std::vector<std::string>& values) {
    std::string out = "[";
    // The values are inserted as they are, so each must already be JSON, e.g. from JsonString.
    for (const std::string& value : values) out += (out.size() > 1 ? ", " : "") + value;
    return out + "]";
}

}  // namespace kxload
