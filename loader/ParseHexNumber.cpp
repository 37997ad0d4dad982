// The panel's lenient hexadecimal converter: any text gives a number.
#include "image/HexImage.h"
#include "loader/KxLoaderDlg.h"

namespace {

constexpr size_t kMostSignificantDigits = 8;

}  // namespace

uint32_t KxLoaderDlg::ParseHexNumber(const std::string& text) {
    uint32_t value = 0;
    size_t significantDigits = 0;
    for (char c : text) {
        const int32_t digit = HexDigitValue(static_cast<unsigned char>(c));
        if (digit < 0) continue;                             // blanks, "x", "h", "-" ...
        if (digit == 0 && significantDigits == 0) continue;  // leading zeros
        if (++significantDigits > kMostSignificantDigits) return kHexNumberTooLong;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}
