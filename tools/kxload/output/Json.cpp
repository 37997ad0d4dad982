/*
 * Builds JSON text purely by joining strings. JsonString decodes the bytes as UTF-8 and escapes
 * each code point. JsonObject collects "key": value pairs in fields_, separated by ", ", and every
 * typed setter goes through Raw. JsonArray joins values that are already JSON. Raw and JsonArray
 * insert their values unchanged, so the caller must hand them valid JSON.
 */
#include "tools/kxload/output/Json.h"

#include <cstdio>

#include "tools/kxload/output/Text.h"

namespace kxload {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

void AppendEscaped(std::string& out, char32_t c) {
    switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
    }
    // C0, DEL and C1 as escapes; U+2028 and U+2029 too, which JavaScript
    // takes for line ends inside a string.
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
        out += escape;
        return;
    }
    AppendUtf8(out, c);
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (size_t at = 0; at < text.size();) {
        const Utf8Step step = DecodeUtf8(text, at);
        // A malformed part still advances by its decoded length, so the loop always moves forward
        // and each such part yields one U+FFFD.
        AppendEscaped(out, step.wellFormed ? step.codePoint : kReplacementCharacter);
        at += step.length;
    }
    return out + "\"";
}

JsonObject& JsonObject::Raw(std::string_view key, std::string_view json) {
    // The separator goes in only once a field is there, so the first field has none.
    if (!fields_.empty()) fields_ += ", ";
    fields_ += JsonString(key);
    fields_ += ": ";
    fields_ += json;
    return *this;
}

JsonObject& JsonObject::Merge(const JsonObject& other) {
    // A separator only when both sides have fields, so merging an empty object changes nothing.
    if (!fields_.empty() && !other.fields_.empty()) fields_ += ", ";
    fields_ += other.fields_;
    return *this;
}

JsonObject& JsonObject::Number(std::string_view key, int64_t value) { return Raw(key, std::to_string(value)); }
JsonObject& JsonObject::Text(std::string_view key, std::string_view text) { return Raw(key, JsonString(text)); }
JsonObject& JsonObject::Bool(std::string_view key, bool value) { return Raw(key, value ? "true" : "false"); }
JsonObject& JsonObject::Null(std::string_view key) { return Raw(key, "null"); }

std::string JsonArray(const std::vector<std::string>& values) {
    std::string out = "[";
    // A size above 1 means a value already follows the "[", so the first value gets no comma.
    for (const std::string& value : values) out += (out.size() > 1 ? ", " : "") + value;
    return out + "]";
}

std::string JsonTextArray(const std::vector<std::string>& texts) {
    std::vector<std::string> values;
    values.reserve(texts.size());
    for (const std::string& text : texts) values.push_back(JsonString(text));
    return JsonArray(values);
}

}  // namespace kxload
