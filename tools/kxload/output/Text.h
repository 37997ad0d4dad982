// The texts kxload handles come in two forms: the box's and the library's in
// Windows-1252, and the command line's and the file system's as bytes that
// are UTF-8 when all goes well, but need not be.  Inside kxload every text is
// kept as UTF-8 bytes as far as they go; what is not well-formed is dealt
// with where the text leaves: escaped for a terminal (Shown), replaced in
// JSON (see Json.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kxload {

// One step of strict UTF-8 decoding at `at`: a code point and its length, or
// an ill-formed part (overlong forms, surrogates, code points above
// U+10FFFF, stray continuation bytes, sequences cut short) whose length is
// its maximal subpart, at least one byte.  Never reads past the text.
struct Utf8Step {
    char32_t codePoint = 0;  // valid only when wellFormed
    size_t length = 0;
    bool wellFormed = false;
};
Utf8Step DecodeUtf8(std::string_view text, size_t at);

void AppendUtf8(std::string& out, char32_t codePoint);

std::string Cp1252ToUtf8(std::string_view text);
// A text of the library in UTF-8; "" for null.
std::string LibraryText(const char* cp1252);
// UTF-8 (from the command line) to Windows-1252: a character the set cannot
// hold, and each ill-formed part, becomes one "?".
std::string Utf8ToCp1252(std::string_view utf8);

// The text as a terminal may show it: control characters (C0, DEL, C1), the
// invisible marks that turn the direction of text, and bytes that are no
// UTF-8 are written as escapes (\x1b, \u202e, \xff), so that no text from a
// box, a file name or an argument can move the cursor, retitle or clear the
// terminal, or forge a line.  keepNewlines leaves "\n" as it is (for whole
// messages whose lines are kxload's own).
std::string Shown(std::string_view text, bool keepNewlines = false);

// Shown text padded with blanks to `columns` characters (code points).
std::string ShownPadded(std::string_view text, size_t columns);

}  // namespace kxload
