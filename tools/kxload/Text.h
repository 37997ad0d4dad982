// Text output of kxload: the box's and the reader's texts are Windows-1252,
// the terminal and JSON want UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace kxload {

std::string Cp1252ToUtf8(std::string_view text);
// A JSON string literal (quotes included) of UTF-8 text.
std::string JsonString(std::string_view utf8);

}  // namespace kxload
