// The result-code table checked row by row against an independent list of
// the expected rows (data/error_rows.tsv, Windows-1252 bytes), and the
// public constants of KxLib.h against the same list.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "kxlib/KxLib.h"

namespace {

// One line of the expected-rows file: the code read as hex, the constant's name, and the text in
// its Windows-1252 bytes.
struct ExpectedRow {
    uint32_t code;
    std::string name;
    std::string text;
};

std::vector<ExpectedRow> LoadExpectedRows() {
    // Opened in binary mode so the text bytes, those above 0x7F included, reach the comparison as
    // stored; if the file cannot be opened nothing is read and the row-count check fails.
    std::ifstream in(KX_TEST_SOURCE_DIR "/tests/kxlib/data/error_rows.tsv", std::ios::binary);
    std::vector<ExpectedRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        // Each line is code, tab, name, tab, text; the text runs to the end of the line, so it may
        // hold blanks.
        const auto tab1 = line.find('\t');
        const auto tab2 = line.find('\t', tab1 + 1);
        // std::stoul with base 16 accepts the code with or without a 0x prefix.
        rows.push_back({static_cast<uint32_t>(std::stoul(line.substr(0, tab1), nullptr, 16)),
                        line.substr(tab1 + 1, tab2 - tab1 - 1), line.substr(tab2 + 1)});
    }
    return rows;
}

TEST(ErrorTable, EveryRowHasItsNameAndTextExactly) {
    const auto rows = LoadExpectedRows();
    ASSERT_EQ(rows.size(), 250u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Selector 0 returns the name; 1 and 0xFFFFFFFF both return the text.
        EXPECT_EQ(GetKxErrorString(row.code, 0), row.name);
        EXPECT_EQ(GetKxErrorString(row.code, 1), row.text);
        EXPECT_EQ(GetKxErrorString(row.code, 0xFFFFFFFFu), row.text);
    }
}

TEST(ErrorTable, TextsAreWindows1252WithTheirQuirks) {
    // The acute accent is one byte, 0xB4; the one trailing blank is kept.
    EXPECT_STREQ(GetKxErrorString(KXLIB_ERR_FUNCTION_OVER_RF_NOT_ALLOWED, 1),
                 "Error: This function isn\xB4t allowed because you use the Interface over RF.");
    EXPECT_STREQ(GetKxErrorString(KXLIB_ERR_DESTROY_DEVICE_LIST, 1), "Error: We can't destroy the device list. ");
    EXPECT_STREQ(GetKxErrorString(KXLIB_ERR_RF_WRONG_SUB_CHANNEL, 1),
                 "Error: The VU Vede Vazi Sub-Channel number is wrong!!");
}

TEST(ErrorTable, CodesWithoutARowGiveTheFallback) {
    const auto rows = LoadExpectedRows();
    std::map<uint32_t, bool> known;
    for (const auto& row : rows) known[row.code] = true;
    const uint32_t gaps[] = {0xE000000E, 0xE0000500, 0xE0001019, 0xE0001294, 0xE00012CC, 0xE0001A07,
                             0xE0001A0B, 0xE0001A0C, 0xE0001F10, 0xE0001FCF, 5,          1167,
                             997,        0xE0000000, 0xFFFFFFFF, 0xE0011000, 0xE8001001, 0xE0001E00};
    for (uint32_t code : gaps) {
        SCOPED_TRACE(code);
        // Guards the list itself: a code that has gained a row fails here instead of silently
        // testing a real row.
        ASSERT_FALSE(known.count(code));
        // Codes without a row give fixed fallbacks: the name form with selector 0 and the text
        // form with 2.
        EXPECT_STREQ(GetKxErrorString(code, 0), "UNKNOWN_ERROR");
        EXPECT_STREQ(GetKxErrorString(code, 2), "Unknown Error");
    }
}

TEST(ErrorTable, DeviceStatusBytesMapToTheirRows) {
    // Device status bytes come back as 0xE0001F00 plus the byte; some have rows of their own, but
    // 0xE0001F10 among the gaps above does not.
    EXPECT_STREQ(GetKxErrorString(0xE0001F0F, 0), "KXLIB_ERR_INTERFACE_0F");
    EXPECT_STREQ(GetKxErrorString(0xE0001FD0, 1), "Error: Device Error 0xD0.");
    EXPECT_STREQ(GetKxErrorString(0, 0), "KXLIB_ERR_SUCCESS");
    EXPECT_STREQ(GetKxErrorString(0, 1), "Success");
}

TEST(ErrorTable, NeedsNoInitialisedLibrary) {
    // Relies on no earlier test in this process having left the library initialised.
    ASSERT_EQ(IsKxLibInit(), KXLIB_ERR_LIB_IS_NOT_INITIALIZED);
    EXPECT_STREQ(GetKxErrorString(KXLIB_ERR_LIB_IS_NOT_INITIALIZED, 0), "KXLIB_ERR_LIB_IS_NOT_INITIALIZED");
}

// Every KXLIB_ result constant of the public header has the value of the row
// of its name, and every row has its constant.
TEST(ErrorTable, PublicConstantsMatchTheRows) {
    std::map<std::string, uint32_t> expected;
    for (const auto& row : LoadExpectedRows()) expected[row.name] = row.code;

    std::ifstream header(KX_TEST_SOURCE_DIR "/kxlib/KxLib.h");
    std::map<std::string, uint32_t> declared;
    std::string line;
    while (std::getline(header, line)) {
        // Splits each header line on whitespace into directive, name and value; lines with fewer
        // words leave the strings empty and are skipped.
        std::istringstream words(line);
        std::string directive, name, value;
        words >> directive >> name >> value;
        // Only these three prefixes count as result codes; other #define lines of the header are
        // skipped.
        const bool resultCode = name.rfind("KXLIB_ERR_", 0) == 0 || name.rfind("KXLIB_INFO_", 0) == 0 ||
                                name.rfind("KXLIB_FIRMWARE_", 0) == 0;
        if (directive == "#define" && resultCode)
            declared[name] = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
    }
    // Comparing whole maps fails on a constant without a row, a row without a constant, or a value
    // that differs.
    EXPECT_EQ(declared, expected);
}

}  // namespace

TEST(ErrorTable, CodesEnumerateTheTableInOrder) {
    const auto rows = LoadExpectedRows();
    // With no buffer the call returns the number of codes in the table.
    ASSERT_EQ(GetKxErrorCodes(nullptr, 0), rows.size());
    // Two extra slots filled with 0xDEADBEEF show whether anything is written past the capacity
    // given.
    std::vector<uint32_t> codes(rows.size() + 2, 0xDEADBEEFu);
    ASSERT_EQ(GetKxErrorCodes(codes.data(), static_cast<uint32_t>(rows.size())), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(codes[i], rows[i].code) << i;
    EXPECT_EQ(codes[rows.size()], 0xDEADBEEFu);  // nothing past the capacity

    uint32_t firstThree[3] = {};
    // With capacity 3 only three codes are written, yet the full count is returned, so a caller
    // can size its buffer from a first call.
    EXPECT_EQ(GetKxErrorCodes(firstThree, 3), rows.size());
    // KXLIB_ERR_BTSTUFF is the third code in table order.
    EXPECT_EQ(firstThree[2], KXLIB_ERR_BTSTUFF);
}
