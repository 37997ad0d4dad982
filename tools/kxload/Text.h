// Text output of kxload: the box's and the reader's texts are Windows-1252,
// the terminal and JSON want UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kxload {

std::string Cp1252ToUtf8(std::string_view text);
// A text of the library in UTF-8; "" for null.
std::string LibraryText(const char* cp1252);
// UTF-8 (from the command line) to Windows-1252: a character the set cannot
// hold, or a byte that is no UTF-8, becomes one "?".
std::string Utf8ToCp1252(std::string_view utf8);
// A JSON string literal (quotes included) of UTF-8 text.
std::string JsonString(std::string_view utf8);

// One JSON object, built field by field: {"key": value, ...}.
class JsonObject {
public:
    JsonObject& Number(std::string_view key, int64_t value);
    JsonObject& Text(std::string_view key, std::string_view utf8);
    JsonObject& Bool(std::string_view key, bool value);
    JsonObject& Raw(std::string_view key, std::string_view json);  // an array or object
    JsonObject& Merge(const JsonObject& other);                    // appends its fields
    std::string Json() const { return "{" + fields_ + "}"; }

private:
    std::string fields_;
};

// A JSON array of the given JSON values.
std::string JsonArray(const std::vector<std::string>& values);

}  // namespace kxload
