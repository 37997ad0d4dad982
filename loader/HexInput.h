// What a typed hexadecimal field of the memory panel holds, before
// KxLoaderDlg::ParseHexNumber turns it into a number.
#pragma once

#include <string>

enum class HexInput {
    Number,      // hexadecimal digits, perhaps grouped, perhaps with 0x before or h after
    Empty,       // nothing but blanks
    NotANumber,  // anything else: "ZZ", "xyz", "9z0", "-5"
};

// Blanks around the text do not count.  The digits may be grouped by blanks
// or dashes between them ("12 34", "12-34"), and "0x" may come before and "h"
// after them, in either letter case.
HexInput CheckHexInput(const std::string& text);
