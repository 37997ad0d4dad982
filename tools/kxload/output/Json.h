// JSON output of kxload: one object per command, built field by field.
// Every string comes out as valid UTF-8 whatever bytes went in: a part that
// is no UTF-8 becomes U+FFFD, control characters are escaped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kxload {

// A JSON string literal (quotes included) of a text kept as UTF-8 bytes.
std::string JsonString(std::string_view text);

// One JSON object: {"key": value, ...}, the fields in the order added.
class JsonObject {
public:
    JsonObject& Number(std::string_view key, int64_t value);
    JsonObject& Text(std::string_view key, std::string_view text);
    JsonObject& Bool(std::string_view key, bool value);
    JsonObject& Null(std::string_view key);
    JsonObject& Object(std::string_view key, const JsonObject& value) { return Raw(key, value.Json()); }
    JsonObject& Raw(std::string_view key, std::string_view json);  // an array or object already in JSON
    JsonObject& Merge(const JsonObject& other);                    // appends its fields
    bool Empty() const { return fields_.empty(); }
    std::string Json() const { return "{" + fields_ + "}"; }

private:
    std::string fields_;
};

// A JSON array of the given JSON values.
std::string JsonArray(const std::vector<std::string>& values);
// A JSON array of strings.
std::string JsonTextArray(const std::vector<std::string>& texts);

}  // namespace kxload
