// The memory layout: the reply variant chosen by firmware on the serial and
// direct links, the radio form, markers and status bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "CommandFixture.h"
#include "kxlib/KxMemoryLayout.h"

namespace cmdtest {
namespace {

using kxsim::BoxCommand;
using kxsim::Fault;

using Layout = std::array<uint8_t, 30>;

// Firmware words hold one field per byte: 0x012C0003 is 1.44.0.3. The table fixes the edges.
// MarkerFirst needs minor 40 to 48 with the last two fields exactly 0 and 3, on major 0 or 1.
// Major 1 at minor 40 or above is otherwise MarkerLast, and so is 2.44.0.3. Everything else on
// major 0, and anything below minor 40, is Plain.
TEST(LayoutVariantTest, ChosenByFirmwareVersion) {
    struct Case {
        uint32_t firmware;
        KxLayoutVariant variant;
    };
    const Case cases[] = {
        {0x00280003, KxLayoutVariant::MarkerFirst},  // 0.40.0.3
        {0x00300003, KxLayoutVariant::MarkerFirst},  // 0.48.0.3
        {0x01280003, KxLayoutVariant::MarkerFirst},  // 1.40.0.3
        {0x012C0003, KxLayoutVariant::MarkerFirst},  // 1.44.0.3
        {0x01300003, KxLayoutVariant::MarkerFirst},  // 1.48.0.3
        {0x00270003, KxLayoutVariant::Plain},        // 0.39.0.3
        {0x00310003, KxLayoutVariant::Plain},        // 0.49.0.3
        {0x00300004, KxLayoutVariant::Plain},        // 0.48.0.4
        {0x01140003, KxLayoutVariant::Plain},        // 1.20.0.3
        {0x0127FFFF, KxLayoutVariant::Plain},        // 1.39.255.255
        {0x00000000, KxLayoutVariant::Plain},
        {0x01270003, KxLayoutVariant::Plain},        // 1.39.0.3
        {0x01310003, KxLayoutVariant::MarkerLast},   // 1.49.0.3
        {0x012C0004, KxLayoutVariant::MarkerLast},   // 1.44.0.4
        {0x012C0103, KxLayoutVariant::MarkerLast},   // 1.44.1.3
        {0x01280000, KxLayoutVariant::MarkerLast},   // 1.40.0.0
        {0x013A0003, KxLayoutVariant::MarkerLast},   // 1.58.0.3
        {0x022C0003, KxLayoutVariant::MarkerLast},   // 2.44.0.3
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseKxLayoutVariant(c.firmware), c.variant) << std::hex << c.firmware;
    }
}

// The frame or request the box received for the layout.
std::vector<uint8_t> LayoutRequestSeen(Link link, const kxsim::VirtualBox& box) {
    // The serial link records raw frame bytes, so they are compared as they stand.
    if (link == Link::Serial) {
        return box.SerialReceived();
    }
    // USB requests are flattened to five bytes per record: request, value low and high bytes, and
    // the low bytes of index and length. This lets both links share one expected vector.
    std::vector<uint8_t> seen;
    for (const kxsim::VendorRecord& record : box.UsbReceived()) {
        seen.insert(seen.end(), {record.setup.request, static_cast<uint8_t>(record.setup.value),
                                 static_cast<uint8_t>(record.setup.value >> 8),
                                 static_cast<uint8_t>(record.setup.index),
                                 static_cast<uint8_t>(record.length)});
    }
    return seen;
}

using OwnLinkLayoutTest = CommandTest;

// MarkerFirst and Plain send sub-command 0x10, and MarkerLast sends 0x11. The USB reply length is
// 32 for both marker variants and 30 for Plain, while the caller always receives 30 bytes.
TEST_P(OwnLinkLayoutTest, VariantFollowsTheFirmware) {
    struct Case {
        uint32_t firmware;
        uint8_t subCommand;
        uint8_t replySize;
    };
    const Case cases[] = {
        {0x012C0003, 0x10, 32},  // 1.44.0.3: variant 1
        {0x012C0004, 0x11, 32},  // 1.44.0.4: variant 2
        {0x013A0003, 0x11, 32},  // 1.58.0.3: variant 2
        {0x01140003, 0x10, 30},  // 1.20.0.3: variant 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "firmware " << std::hex << c.firmware);
        Connect(MakeTestBox(c.firmware));
        Layout layout{};
        ASSERT_EQ(GetKxMemoryLayout(Handle(), layout.data(), 30), 0u);
        EXPECT_EQ(layout, Box().Layout().Bytes());
        const std::vector<uint8_t> expected =
            GetParam() == Link::Serial ? std::vector<uint8_t>{0xF0, c.subCommand}
                                       : std::vector<uint8_t>{0xF0, c.subCommand, 0x00, 0x00, c.replySize};
        EXPECT_EQ(LayoutRequestSeen(GetParam(), Box()), expected);
    }
}

struct LayoutFault {
    const char* what;
    uint32_t firmware;
    Fault fault;
    uint32_t expected;
};

// MarkerLast expects 0xEE at reply byte 30, and MarkerFirst expects 0xEF at byte 0. Plain has no
// marker, so a zeroed first byte still succeeds. Status D9 and D7 map to RF codes; an unmapped
// status gives 0xE0001F with the byte in the low byte, as 0x42 gives 0xE0001F42.
TEST_P(OwnLinkLayoutTest, MarkerAndStatusOfTheReply) {
    const LayoutFault cases[] = {
        {"variant 2, byte 30 not EE", 0x013A0003, Fault::Patch(30, 0xEF), KXLIB_ERR_WRONG_RETURN_VALUE},
        {"variant 2, status D9", 0x013A0003, Fault::Status(0xD9), KXLIB_ERR_RF_TIMEOUT_1},
        {"variant 2, status D7", 0x013A0003, Fault::Status(0xD7), KXLIB_ERR_RF_NO_CONNECTION_C},
        {"variant 2, status 42", 0x013A0003, Fault::Status(0x42), 0xE0001F42},
        {"variant 1, byte 0 not EF", 0x012C0003, Fault::FirstByte(0xEE), KXLIB_ERR_WRONG_RETURN_VALUE},
        {"variant 1, status D9", 0x012C0003, Fault::Status(0xD9), KXLIB_ERR_RF_TIMEOUT_1},
        {"variant 1, status D7", 0x012C0003, Fault::Status(0xD7), KXLIB_ERR_RF_NO_CONNECTION_C},
        {"variant 0 has no marker", 0x01140003, Fault::FirstByte(0x00), 0},
    };
    for (const LayoutFault& c : cases) {
        SCOPED_TRACE(c.what);
        Connect(MakeTestBox(c.firmware));
        Box().AddFault(BoxCommand::MemoryLayout, c.fault);
        std::array<uint8_t, 40> buffer{};
        buffer.fill(0xAA);
        EXPECT_EQ(GetKxMemoryLayout(Handle(), buffer.data(), 40), c.expected);
        // On failure nothing is written; on success exactly 30 bytes.
        const size_t untouchedFrom = c.expected == 0 ? 30 : 0;
        EXPECT_TRUE(std::all_of(buffer.begin() + untouchedFrom, buffer.end(), [](uint8_t b) { return b == 0xAA; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Links, OwnLinkLayoutTest, kOwnLinks, LinkTestName);

class RadioLayoutTest : public ::testing::Test {
protected:
    void SetUp() override { connection.Open(Link::Rf, MakeTestBox(0x01140003)); }
    BoxConnection connection;
};

TEST_F(RadioLayoutTest, RadioFormWhateverTheFirmware) {
    Layout layout{};
    ASSERT_EQ(GetKxMemoryLayout(connection.handle, layout.data(), 30), 0u);
    EXPECT_EQ(layout, connection.box->Layout().Bytes());
    const auto received = connection.radio->Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].setup.request, 0x52);
    EXPECT_EQ(received[0].setup.value, kRfSubChannel << 8 | 0x10);
    EXPECT_EQ(received[0].length, 35u);
}

// Only rfStatus D9 and FF have their own codes. rfStatus ED and D7, and ifStatus D9, come back as
// 0xE0001F plus the byte, unlike D9 and D7 on the interface's own link. The layout must stay all
// zero on every failure.
TEST_F(RadioLayoutTest, StatusBytesOfTheRadioReply) {
    const LayoutFault cases[] = {
        {"wrong marker", 0, Fault::FirstByte(0xEE), KXLIB_ERR_WRONG_RETURN_VALUE},
        {"rfStatus D9", 0, Fault::RfStatus(0xD9), KXLIB_ERR_RF_TIMEOUT_1},
        {"rfStatus ED", 0, Fault::RfStatus(0xED), 0xE0001FED},
        {"rfStatus FF", 0, Fault::RfStatus(0xFF), KXLIB_ERR_RF_NOT_INSTALLED},
        {"rfStatus D7", 0, Fault::RfStatus(0xD7), 0xE0001FD7},
        {"ifStatus D9", 0, Fault::Status(0xD9), 0xE0001FD9},
    };
    for (const LayoutFault& c : cases) {
        SCOPED_TRACE(c.what);
        connection.box->AddFault(BoxCommand::MemoryLayout, c.fault);
        Layout layout{};
        EXPECT_EQ(GetKxMemoryLayout(connection.handle, layout.data(), 30), c.expected);
        EXPECT_EQ(layout, Layout{});
    }
}

}  // namespace
}  // namespace cmdtest
