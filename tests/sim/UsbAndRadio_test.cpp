// The USB side of the virtual box: the direct vendor requests of a box on
// USB, and the VU Vede Vazi with its radio scan and forwarding.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kxlib/KxLib.h"
#include "sim/VirtualRadioLink.h"

namespace kxsim {
namespace {

using Bytes = std::vector<uint8_t>;

// One IN request; the reply buffer starts as 0xAA so undelivered bytes show.
struct InResult {
    // 0 on success, otherwise a KXLIB_ERR_ code such as a stall.
    uint32_t result;
    Bytes reply;
    // Number of bytes the target actually wrote into reply; it can be less than length.
    uint32_t delivered;
};
InResult In(VendorTarget& target, uint8_t request, uint16_t value, uint16_t index, uint32_t length) {
    InResult out{0, Bytes(length, 0xAA), 0};
    out.result = target.VendorIn({request, value, index}, out.reply.data(), length, out.delivered);
    return out;
}

// Puts the sub-channel in the high byte of wValue and the sub-request in the low byte; for
// example, Radio(3, 0x05) gives 0x0305.
uint16_t Radio(unsigned subChannel, uint8_t sub) { return static_cast<uint16_t>(subChannel << 8 | sub); }

TEST(UsbBox, IdentificationAndUnknownRequests) {
    VirtualBox box;
    // wValue 0x0002 is the same device-info request as serial 0xF0 0x02 and returns the same 14
    // bytes.
    const auto id = In(box, 0xF0, 0x0002, 0, 14);
    EXPECT_EQ(id.result, 0u);
    EXPECT_EQ(id.reply, (Bytes{0xFD, 0xCD, 0x34, 0xAB, 0x12, 0x02, 0x00, 0x01, 0x00, 0x04, 0x00, 0x03, 0x00, 0x01}));

    // An unknown request is answered with a stall instead of an empty reply.
    EXPECT_EQ(In(box, 0x77, 0, 0, 4).result, KXLIB_ERR_STALL_PID);
    EXPECT_EQ(In(box, 0xF0, 0x0010, 0, 32).result, KXLIB_ERR_STALL_PID);  // 1.58 answers only 0x11

    // A reply longer than the buffer is cut; a shorter one leaves the rest,
    // and the bytes delivered say so.
    const auto cut = In(box, 0xF0, 0x0003, 0, 2);
    // The state reply is 3 bytes (FC 00 00); with a 2-byte buffer only the first two arrive.
    EXPECT_EQ(cut.reply, (Bytes{0xFC, 0x00}));
    EXPECT_EQ(cut.delivered, 2u);
    const auto shorter = In(box, 0xF0, 0x0003, 0, 4);
    // With a 4-byte buffer the fourth byte keeps its 0xAA fill, and delivered says 3.
    EXPECT_EQ(shorter.reply, (Bytes{0xFC, 0x00, 0x00, 0xAA}));
    EXPECT_EQ(shorter.delivered, 3u);
    EXPECT_EQ(id.delivered, 14u);

    const auto records = box.UsbReceived();
    // Five records match the five In calls above, including the two stalled ones, so refused
    // requests are recorded too.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_TRUE(records[0].in);
    EXPECT_EQ(records[0].setup.request, 0xF0);
    EXPECT_EQ(records[0].length, 14u);
}

// The four device-info faults are used up one per request, in the order they were added.
TEST(UsbBox, FailSilenceTruncateAndVanishFaults) {
    VirtualBox box;
    box.AddFault(BoxCommand::DeviceInfo, Fault::Fail(KXLIB_ERR_TIMEOUT));
    box.AddFault(BoxCommand::DeviceInfo, Fault::Silence());
    box.AddFault(BoxCommand::DeviceInfo, Fault::Truncate(5));
    box.AddFault(BoxCommand::DeviceInfo, Fault::Vanish());
    EXPECT_EQ(In(box, 0xF0, 2, 0, 14).result, KXLIB_ERR_TIMEOUT);
    const auto silent = In(box, 0xF0, 2, 0, 14);
    // A silent reply still counts as success (0) but delivers nothing, leaving the whole 0xAA fill
    // in place.
    EXPECT_EQ(silent.result, 0u);
    EXPECT_EQ(silent.reply, Bytes(14, 0xAA));
    EXPECT_EQ(silent.delivered, 0u);
    const auto truncated = In(box, 0xF0, 2, 0, 14);
    EXPECT_EQ(truncated.delivered, 5u);
    EXPECT_EQ(truncated.reply[5], 0xAA);
    // Once vanished, the box reports DEVICE_NOT_PRESENT for every command, not just device info,
    // until Reappear is called.
    EXPECT_EQ(In(box, 0xF0, 2, 0, 14).result, KXLIB_ERR_DEVICE_NOT_PRESENT);
    EXPECT_EQ(In(box, 0xF0, 3, 0, 3).result, KXLIB_ERR_DEVICE_NOT_PRESENT);  // and it stays gone
    box.Reappear();
    EXPECT_EQ(In(box, 0xF0, 3, 0, 3).result, 0u);
}

class RadioLinkTest : public ::testing::Test {
protected:
    // The box on sub-channel 3 gets a distinct value in every identity field so each one can be
    // found in the scan reply. The box on sub-channel 5 keeps the defaults.
    RadioLinkTest() {
        BoxIdentity three;
        three.serialNumbers = {0x11223344u, 0x55667788u, 0x99AABBCCu};
        three.serialExtra = 0x7E;
        three.furtherValue = 0xCAFE0001u;
        three.firmwareVersion = 0x013A0003;
        three.secondVersion = 0x02030405;
        link.Attach(3, std::make_shared<VirtualBox>(three));
        link.Attach(5, std::make_shared<VirtualBox>());
    }
    VirtualRadioLink link;
};

TEST_F(RadioLinkTest, ScanFindsExactlyTheAttachedBoxes) {
    for (unsigned s = 1; s <= 8; ++s) {
        SCOPED_TRACE(s);
        // Scan sub-request 0x05 through request 0x52. Byte 0 is always 0xFA, and bytes 1 and 2 are
        // both zero only for a sub-channel with a box attached.
        const auto scan = In(link, 0x52, Radio(s, 0x05), 0, 35);
        EXPECT_EQ(scan.result, 0u);
        EXPECT_EQ(scan.reply[0], 0xFA);
        const bool present = s == 3 || s == 5;
        EXPECT_EQ(scan.reply[1] == 0 && scan.reply[2] == 0, present);
    }
    const auto scan = In(link, 0x52, Radio(3, 0x05), 0, 35);
    // Multi-byte fields come least significant byte first; for example, serial 0x11223344 appears
    // as 44 33 22 11. The 35 bytes end in 7 zeros.
    const Bytes expected{0xFA, 0x00, 0x00,
                         0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 0xCC, 0xBB, 0xAA, 0x99,  // serials
                         0x7E,                                                                    // extra
                         0x01, 0x00, 0xFE, 0xCA,                                                  // further value
                         0x03, 0x00, 0x3A, 0x01,                                                  // firmware
                         0x05, 0x04, 0x03, 0x02,                                                  // second version
                         0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(scan.reply, expected);
}

TEST_F(RadioLinkTest, OwnIdentificationAndForwarding) {
    const auto id = In(link, 0xF0, 0x0002, 0, 14);
    // The link answers identification with its own 14 bytes, not those of a box behind it. The
    // state request 0xF0 0x0003 is not forwarded, so it stalls.
    EXPECT_EQ(id.reply, (Bytes{0xFD, 0xC3, 0xB2, 0xA1, 0x00, 0x01, 0, 0, 0, 0x02, 0, 0, 0, 0x00}));
    EXPECT_EQ(In(link, 0xF0, 0x0003, 0, 3).result, KXLIB_ERR_STALL_PID);  // not forwarded

    // The box is set running from flash 2 so that its forwarded state reply, FC 00 00 01 01,
    // differs from the idle one.
    link.BoxAt(5)->SetRunning(kFlash2);
    EXPECT_EQ(In(link, 0x50, Radio(5, 0x03), 0, 5).reply, (Bytes{0xFC, 0x00, 0x00, 0x01, 0x01}));
    // Sub-channel 4 has no box, so the link answers by itself with 0xD9 in byte 1.
    EXPECT_EQ(In(link, 0x50, Radio(4, 0x03), 0, 5).reply, (Bytes{0xFC, 0xD9, 0x00, 0x00, 0x00}));
    // The link's own time-out answer has the length of the request code's reply.
    const auto timeout = In(link, 0x51, Radio(4, 0x0A), 0, 43);
    EXPECT_EQ(timeout.delivered, 43u);
    EXPECT_EQ(timeout.reply[1], 0xD9);
    // The box on sub-channel 5 saw only the 0x50 state request, and it was marked as arriving by
    // radio.
    EXPECT_EQ(link.BoxAt(5)->UsbReceived().size(), 1u);
    EXPECT_TRUE(link.BoxAt(5)->UsbReceived()[0].radio);
    // The link recorded all five requests of this test, including the stalled one and the two that
    // found no box.
    EXPECT_EQ(link.Received().size(), 5u);

    link.BoxAt(3)->Vanish();
    // A vanished box on sub-channel 3 is answered by the link exactly like the empty sub-channel
    // 4, with 0xD9 in byte 1.
    EXPECT_EQ(In(link, 0x52, Radio(3, 0x05), 0, 35).reply[1], 0xD9);
}

}  // namespace
}  // namespace kxsim
