// The id table of the libusb driver: the text form shared by the file and
// the environment variable, and the order of the three sources.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "kxlib/platform/posix/usb/KxUsbIds.h"

namespace {

std::vector<KxUsbId> Parse(const char* text) {
    std::vector<KxUsbId> ids;
    KxAddUsbIds(text, ids);
    return ids;
}

TEST(UsbIds, TextGivesTheWellFormedItemsInOrder) {
    struct Case {
        const char* text;
        std::vector<KxUsbId> ids;
    };
    const Case cases[] = {
        {"", {}},
        {"4b58:0001", {{0x4B58, 0x0001}}},
        {"4B58:00A1,1234:abcd", {{0x4B58, 0x00A1}, {0x1234, 0xABCD}}},
        {" 4b58:0001 , 1234:5678 ", {{0x4B58, 0x0001}, {0x1234, 0x5678}}},
        // The file: one a line, comments, blank lines, Windows line ends.
        {"# the box\n4b58:0001  # direct\n\n1234:5678\r\n#0000:0000\n", {{0x4B58, 0x0001}, {0x1234, 0x5678}}},
        // Malformed items are skipped, the rest still counts.
        {"4b58:1,4b58,:0001,4b58:00011,zzzz:0001,4b58-0001,1234:5678", {{0x1234, 0x5678}}},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.ids) << c.text;
}

TEST(UsbIds, TheVariableAddsToTheBuiltInTable) {
    setenv(kKxUsbIdsVariable, "4b58:0001,4b58:0002", 1);
    std::vector<KxUsbId> expected = KxBuiltInUsbIds();
    const std::vector<KxUsbId> table = KxUsbIdTable();
    unsetenv(kKxUsbIdsVariable);
    ASSERT_GE(table.size(), expected.size() + 2);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), table.begin()));
    EXPECT_EQ(table[table.size() - 2], (KxUsbId{0x4B58, 0x0001}));
    EXPECT_EQ(table.back(), (KxUsbId{0x4B58, 0x0002}));
}

// The udev rules grant access to exactly the ids of the built-in table.
TEST(UsbIds, UdevRulesNameEveryBuiltInId) {
    std::ifstream rules(KX_TEST_SOURCE_DIR "/packaging/60-kxloader.rules");
    ASSERT_TRUE(rules.good());
    std::vector<KxUsbId> granted;
    std::string line;
    while (std::getline(rules, line)) {
        if (line.empty() || line[0] == '#') continue;
        unsigned vendor = 0;
        unsigned product = 0;
        int end = 0;
        const int fields = std::sscanf(
            line.c_str(), R"rule(SUBSYSTEM=="usb", ATTR{idVendor}=="%4x", ATTR{idProduct}=="%4x", TAG+="uaccess"%n)rule",
            &vendor, &product, &end);
        ASSERT_TRUE(fields == 2 && end == static_cast<int>(line.size())) << line;
        granted.push_back({static_cast<uint16_t>(vendor), static_cast<uint16_t>(product)});
    }
    EXPECT_EQ(granted, KxBuiltInUsbIds());
}

}  // namespace
