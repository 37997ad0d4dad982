/*
 * Sorts a typed field into empty, a hexadecimal number or not a number, without working out its
 * value.
 */
#include "loader/HexInput.h"

#include "image/HexImage.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsGroupSeparator(char c) { return IsBlank(c) || c == '-'; }
bool IsHexDigit(char c) { return HexDigitValue(static_cast<unsigned char>(c)) >= 0; }

}  // namespace

HexInput CheckHexInput(const std::string& text) {
    size_t first = 0, end = text.size();
    while (first < end && IsBlank(text[first])) ++first;
    while (end > first && IsBlank(text[end - 1])) --end;
    if (first == end) return HexInput::Empty;

    // The prefix and suffix are stripped only when digits would remain, so "0x" stays whole and
    // fails because 'x' is not a hex digit.
    if (end - first > 2 && text[first] == '0' && (text[first + 1] == 'x' || text[first + 1] == 'X')) first += 2;
    if (end - first > 1 && (text[end - 1] == 'h' || text[end - 1] == 'H')) --end;
    // Digits first and last; between them, digits and separators.
    if (!IsHexDigit(text[first]) || !IsHexDigit(text[end - 1])) return HexInput::NotANumber;
    for (size_t i = first; i < end; ++i) {
        if (!IsHexDigit(text[i]) && !IsGroupSeparator(text[i])) return HexInput::NotANumber;
    }
    return HexInput::Number;
}
