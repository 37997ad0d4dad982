// The memory panel's lenient hexadecimal converter, and what it takes at all.
#include <gtest/gtest.h>

#include "loader/HexInput.h"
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


// Which typed texts the panel takes as numbers at all.
struct InputCase {
    const char* text;
    HexInput kind;
};

class CheckHexInputTest : public testing::TestWithParam<InputCase> {};

TEST_P(CheckHexInputTest, TakesDigitsInGroupsWithTheirPrefixAndSuffixOnly) {
    EXPECT_EQ(CheckHexInput(GetParam().text), GetParam().kind) << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CheckHexInputTest,
    testing::Values(
        // Numbers as the panel always read them, blanks around them aside.
        InputCase{"1F", HexInput::Number}, InputCase{"0x1F", HexInput::Number}, InputCase{"0X1f", HexInput::Number},
        InputCase{"1Fh", HexInput::Number}, InputCase{"0x1FH", HexInput::Number}, InputCase{"12 34", HexInput::Number},
        InputCase{"12-34", HexInput::Number}, InputCase{" \t0x1238 ", HexInput::Number},
        InputCase{"000012345", HexInput::Number}, InputCase{"0", HexInput::Number}, InputCase{"0h", HexInput::Number},
        InputCase{"ABCDEF012", HexInput::Number},  // a number; too long for an address of the box
        // Nothing typed.
        InputCase{"", HexInput::Empty}, InputCase{"  \t ", HexInput::Empty},
        // Anything else.
        InputCase{"ZZ", HexInput::NotANumber}, InputCase{"xyz", HexInput::NotANumber},
        InputCase{"9z0", HexInput::NotANumber}, InputCase{"G1H2", HexInput::NotANumber},
        InputCase{"\xC4" "1", HexInput::NotANumber}, InputCase{"-5", HexInput::NotANumber},
        InputCase{"5-", HexInput::NotANumber}, InputCase{"0x", HexInput::NotANumber},
        InputCase{"h", HexInput::NotANumber}, InputCase{"0xh", HexInput::NotANumber},
        InputCase{"x12", HexInput::NotANumber}, InputCase{"0x 12", HexInput::NotANumber},
        InputCase{"12h34", HexInput::NotANumber}, InputCase{"1.5", HexInput::NotANumber},
        InputCase{"12\n34", HexInput::NotANumber}));

}  // namespace
