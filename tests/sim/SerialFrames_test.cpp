// The serial engine of the virtual box, fed in-process: identification per
// kind of box, frame cutting, the layout variant by firmware, reply faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/VirtualBox.h"

namespace kxsim {
namespace {

using Bytes = std::vector<uint8_t>;

// Builds the 14-byte Tavo probe: a 0xA1 lead byte followed by the 13 characters of the string,
// with no terminating zero because iterating a std::string skips it.
Bytes TavoProbe() {
    Bytes probe{0xA1};
    for (char c : std::string("kx-Tavo-ON-V1")) probe.push_back(static_cast<uint8_t>(c));
    return probe;
}

// All reply bytes the box sends for `input`, concatenated.
Bytes Feed(VirtualBox& box, const Bytes& input) {
    // FeedSerial may return several replies for one input; their bytes are joined in order. Their
    // delayMs and vanish flags are dropped here, so tests that check them call FeedSerial
    // directly.
    Bytes out;
    for (const SerialReply& reply : box.FeedSerial(input.data(), input.size()))
        out.insert(out.end(), reply.bytes.begin(), reply.bytes.end());
    return out;
}

// Every identity field other than the kind keeps its default value.
BoxIdentity WithKind(BoxKind kind) {
    BoxIdentity identity;
    identity.kind = kind;
    return identity;
}

// Each row lists the replies to four probes sent in order to one box; an empty vector means that
// kind stays silent. For example, TavoInterface ignores 0xD2 0x00 0x00 and 0x04 0x04 but answers
// the Tavo probe with 5 bytes and the device-info request 0xF0 0x02 with 14.
TEST(SerialFrames, EachKindAnswersOnlyItsOwnProbes) {
    const Bytes deviceInfo{0xFD, 0xCD, 0x34, 0xAB, 0x12, 0x02, 0x00, 0x01, 0x00, 0x04, 0x00, 0x03, 0x00, 0x01};
    struct Case {
        BoxKind kind;
        Bytes lumic, lim, tavo, info;
    } cases[] = {
        {BoxKind::TavoInterface, {}, {}, {0x5E, 0x03, 0x00, 0x3A, 0x01}, deviceInfo},
        {BoxKind::TavoInterfaceLim, {0xD2}, {0xFB}, {}, deviceInfo},
        {BoxKind::LumicInterface, {0xD2}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        // The kind is cast to int so a failure names the case by its enum value.
        SCOPED_TRACE(static_cast<int>(c.kind));
        // Each case gets a fresh box, but all four probes go to that same box. A probe it stays
        // silent on must therefore leave nothing half-parsed that would spoil the next one.
        VirtualBox box(WithKind(c.kind));
        EXPECT_EQ(Feed(box, {0xD2, 0x00, 0x00}), c.lumic);
        EXPECT_EQ(Feed(box, {0x04, 0x04}), c.lim);
        EXPECT_EQ(Feed(box, TavoProbe()), c.tavo);
        EXPECT_EQ(Feed(box, {0xF0, 0x02}), c.info);
    }
}

TEST(SerialFrames, FramesSplitAcrossReadsAndLineNoiseAreHandled) {
    // Line noise and a broken probe, then every kind of frame, delivered one
    // byte at a time as a slow line does: the replies equal those of the
    // whole input given at once.
    Bytes input{0x00, 0x55, 0xA1, 'k', 'x'};
    // The full probe comes right after a broken one (0xA1 'k' 'x'). The parser must drop the
    // broken start and still recognise the complete probe.
    const Bytes probe = TavoProbe();
    input.insert(input.end(), probe.begin(), probe.end());
    // The start frame carries the name byte 'R' and is zero-padded to 85 bytes in total.
    Bytes start{0xF3, 0x02, 0x01, 0x00, 0x01, 'R'};
    start.resize(85, 0);
    // The block frame is 4 header bytes, 128 payload bytes of 0x42, then the CRC16 of the payload
    // with the low byte first: 134 bytes in all.
    Bytes block{0xF3, 0xAA, 0x01, 0x00};
    block.resize(4 + 128, 0x42);
    const uint16_t crc = Crc16(&block[4], 128);
    block.push_back(uint8_t(crc));
    block.push_back(uint8_t(crc >> 8));
    for (const Bytes& frame : {Bytes{0xF0, 0x03}, Bytes{0xF7, 0x00, 0x10, 0x00, 0x99}, Bytes{0xF6, 0x00, 0x10, 0x00},
                               Bytes{0xF0, 0x20}, start, block, Bytes{0xFA, 0x02}, Bytes{0xF8}})
        input.insert(input.end(), frame.begin(), frame.end());

    // Two boxes with default identity. One gets the whole input in a single call, the other gets
    // it one byte per call, so any frame that is split across calls must be reassembled to give
    // the same replies.
    VirtualBox whole, bytewise;
    const Bytes expected = Feed(whole, input);
    Bytes out;
    for (uint8_t byte : input) {
        const Bytes part = Feed(bytewise, {byte});
        out.insert(out.end(), part.begin(), part.end());
    }
    EXPECT_EQ(out, expected);
    // Probe 5, state 3, write 1, read 64, leave-online 1, start 1, block 3, name 81, stop 1.
    EXPECT_EQ(expected.size(), 5u + 3 + 1 + 64 + 1 + 1 + 3 + 81 + 1);
    // The first 5 reply bytes are the probe answer, which shows that the noise and the broken
    // probe produced no reply at all.
    EXPECT_EQ(Bytes(expected.begin(), expected.begin() + 5), (Bytes{0x5E, 0x03, 0x00, 0x3A, 0x01}));
    // The 'R' from the start frame ends up as the RAM program's name, so the frames fed byte by
    // byte were applied to the box, not just answered.
    EXPECT_EQ(bytewise.Program(kRam).NameText(), "R");
    // The received record keeps every byte as it arrived, including the noise.
    EXPECT_EQ(bytewise.SerialReceived(), input);
}

TEST(SerialFrames, LayoutIsAnsweredInTheVariantTheFirmwareImplies) {
    // The plain layout is the demo layout's bytes. Variant 1 puts 0xEF 0x00 in front of them, and
    // variant 2 adds 0xEE 0x00 after them.
    const auto layout = DemoLayout().Bytes();
    const Bytes plain(layout.begin(), layout.end());
    Bytes variant1{0xEF, 0x00};
    variant1.insert(variant1.end(), layout.begin(), layout.end());
    Bytes variant2 = plain;
    variant2.push_back(0xEE);
    variant2.push_back(0x00);

    struct Case {
        uint32_t firmware;
        // Per the table, variant 2 is answered only on 0xF0 0x11, while variant 1 and plain are
        // answered only on 0xF0 0x10. For example, 0x012C0004 differs from 0x012C0003 only in its
        // last part, yet it moves from request 0x10 to request 0x11.
        Bytes answer10, answer11;
    } cases[] = {
        {0x012C0003, variant1, {}},  // 1.44.0.3
        {0x00280003, variant1, {}},  // 0.40.0.3
        {0x01300003, variant1, {}},  // 1.48.0.3
        {0x012C0004, {}, variant2},  // 1.44.0.4
        {0x013A0003, {}, variant2},  // 1.58.0.3
        {0x01310003, {}, variant2},  // 1.49.0.3
        {0x01140003, plain, {}},     // 1.20.0.3
        {0x00310003, plain, {}},     // 0.49.0.3
    };
    for (const Case& c : cases) {
        // FirmwareText makes the trace show the version in readable form instead of the raw
        // number.
        SCOPED_TRACE(FirmwareText(c.firmware));
        BoxIdentity identity;
        identity.firmwareVersion = c.firmware;
        VirtualBox box(identity);
        EXPECT_EQ(Feed(box, {0xF0, 0x10}), c.answer10);
        EXPECT_EQ(Feed(box, {0xF0, 0x11}), c.answer11);
    }
}

// Faults queue up per command and are used up in the order they were added. A count of 2 covers
// two replies. Here that gives: two silent probes, then one with its first byte replaced, then a
// normal one.
TEST(SerialFrames, ReplyFaultsApplyToTheNextRepliesOfTheirCommandOnly) {
    VirtualBox box;
    box.AddFault(BoxCommand::TavoProbe, Fault::Silence(), 2);
    box.AddFault(BoxCommand::TavoProbe, Fault::FirstByte(0x5F));
    box.AddFault(BoxCommand::DeviceInfo, Fault::Truncate(13));
    box.AddFault(BoxCommand::DeviceInfo, Fault::Delay(300));

    EXPECT_EQ(Feed(box, TavoProbe()), Bytes{});
    // This state request arrives between the faulted probes and neither uses up nor feels their
    // faults.
    EXPECT_EQ(Feed(box, {0xF0, 0x03}), (Bytes{0xFC, 0x00, 0x00}));  // other commands unaffected
    EXPECT_EQ(Feed(box, TavoProbe()), Bytes{});
    EXPECT_EQ(Feed(box, TavoProbe()), (Bytes{0x5F, 0x03, 0x00, 0x3A, 0x01}));
    EXPECT_EQ(Feed(box, TavoProbe()), (Bytes{0x5E, 0x03, 0x00, 0x3A, 0x01}));

    // Truncate(13) applies to the first device-info reply; Delay(300) applies to the second, which
    // still has all 14 bytes.
    EXPECT_EQ(Feed(box, {0xF0, 0x02}).size(), 13u);
    const Bytes info{0xF0, 0x02};
    // FeedSerial is called directly because Feed would discard delayMs.
    const auto late = box.FeedSerial(info.data(), info.size());
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].delayMs, 300u);
    EXPECT_EQ(late[0].bytes.size(), 14u);
    // All three probe faults (two silences and the first-byte change) have been used up.
    EXPECT_EQ(box.PendingFaults(BoxCommand::TavoProbe), 0u);
}

TEST(SerialFrames, VanishedBoxRecordsButNeverAnswers) {
    VirtualBox box;
    box.AddFault(BoxCommand::DeviceInfo, Fault::Vanish());
    const Bytes info{0xF0, 0x02};
    // The reply that carries the vanish flag is still returned once; from then on the box answers
    // nothing.
    const auto replies = box.FeedSerial(info.data(), info.size());
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_TRUE(replies[0].vanish);
    EXPECT_TRUE(box.Vanished());
    EXPECT_EQ(Feed(box, TavoProbe()), Bytes{});
    // The 2 bytes of the device-info request plus the 14 probe bytes are still recorded after the
    // box vanished.
    EXPECT_EQ(box.SerialReceived().size(), 2u + 14u);
}

}  // namespace
}  // namespace kxsim
