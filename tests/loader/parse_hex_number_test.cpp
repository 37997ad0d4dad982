// The memory panel's lenient hexadecimal converter.
#include <gtest/gtest.h>

#include "loader/KxLoaderDlg.h"

namespace {

struct HexCase {
    const char* text;
    uint32_t value;
};

class ParseHexNumberTest : public testing::TestWithParam<HexCase> {};

TEST_P(ParseHexNumberTest, GivesTheNumberOfItsHexDigits) {
    EXPECT_EQ(KxLoaderDlg::ParseHexNumber(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseHexNumberTest,
    testing::Values(
        // Prefixes, suffixes, case and separators are skipped.
        HexCase{"0x1F", 0x1F}, HexCase{"1F", 0x1F}, HexCase{"1f", 0x1F}, HexCase{"001F", 0x1F},
        HexCase{"1Fh", 0x1F}, HexCase{"12 34", 0x1234}, HexCase{"12-34", 0x1234}, HexCase{"0x1238", 0x1238},
        HexCase{"aBcDeF", 0xABCDEF}, HexCase{"G1H2", 0x12}, HexCase{"\xC4" "1\xFC" "2", 0x12},
        // A zero counts once a significant digit was seen.
        HexCase{"1 0", 0x10}, HexCase{"10000", 0x10000}, HexCase{"1FF", 0x1FF},
        // Nothing to read gives 0.
        HexCase{"", 0}, HexCase{"000", 0}, HexCase{"xyz -", 0}, HexCase{"0x", 0},
        // Eight significant digits are the most; leading zeros do not count.
        HexCase{"FFFFFFFF", 0xFFFFFFFF}, HexCase{"12345678", 0x12345678}, HexCase{"000012345", 0x12345},
        HexCase{"0000000087654321", 0x87654321},
        // A ninth digit is a mistyped number: it must not become an address
        // the box accepts (formerly 0, a valid address).
        HexCase{"ABCDEF012", KxLoaderDlg::kHexNumberTooLong}, HexCase{"100000000", KxLoaderDlg::kHexNumberTooLong},
        HexCase{"0x1 2345 6789", KxLoaderDlg::kHexNumberTooLong}));

}  // namespace
