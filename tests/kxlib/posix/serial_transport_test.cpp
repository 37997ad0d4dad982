// KxComWrite and KxComRead on a COM slot whose port is a bare
// pseudo-terminal: the test plays the box byte by byte.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "WaitBound.h"
#include "kxlib/KxLibState.h"
#include "kxlib/KxSerialLink.h"
#include "kxlib/posix/RawPty.h"
#include "kxlib/platform/KxSerialPort.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// COM slot 1 set up as an open port would leave it: line set, read constant
// 200 ms, self and link kind in place.
class SerialTransportTest : public ::testing::Test {
protected:
    // InitKxLib may report that USB is unsupported; the test goes on, since it uses only the COM
    // slot. The port must be open before it is configured and its timeouts are set.
    void SetUp() override
    {
        const uint32_t init = InitKxLib();
        ASSERT_TRUE(init == 0 || init == KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS) << std::hex << init;
        ASSERT_TRUE(pty.ok());
        slot = &KxState().comSlots[0];
        ASSERT_EQ(KxSerialPortOpen(pty.slavePath().c_str(), &slot->comHandle), 0u);
        ASSERT_EQ(KxSerialPortConfigure(slot->comHandle, 38400, &slot->commState), 0u);
        // The timeouts are kept in the slot as well as applied to the port, so the two agree.
        slot->commTimeouts = KxCommTimeouts{0, 0, 200, 0, 0};
        ASSERT_EQ(KxSerialPortSetTimeouts(slot->comHandle, slot->commTimeouts), 0u);
        // Slot [1] never gets these fields, and HandlesAreValidatedFirst shows that such a slot is
        // rejected as unknown.
        slot->self = slot;
        slot->linkKind = KX_LINK_COM;
        slot->opened = slot->connected = 1;
    }
    void TearDown() override { EXPECT_EQ(CloseKxLib(), 0u); }

    RawPty pty;
    KxDeviceSlot* slot = nullptr;
};

TEST_F(SerialTransportTest, WriteSendsTheWholeFrame)
{
    // Each byte is i*7 modulo 256, so neighbouring bytes differ and a dropped or shifted byte
    // shows up.
    std::vector<uint8_t> frame(134);
    for (size_t i = 0; i < frame.size(); ++i) {
        frame[i] = uint8_t(i * 7);
    }
    ASSERT_EQ(KxComWrite(slot, uint32_t(frame.size()), frame.data()), 0u);
    EXPECT_EQ(pty.Receive(frame.size()), frame);
}

// With a zero timeout there is a single 200 ms attempt: a full reply gives 0, 13 of 14 bytes gives
// a count error, and silence gives "nothing read".
TEST_F(SerialTransportTest, ReadResultsByWhatArrived)
{
    const std::vector<uint8_t> reply{0xFD, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    const struct {
        const char* what;
        std::vector<uint8_t> sent;
        uint32_t code;
    } cases[] = {
        {"whole reply", reply, 0},
        {"13 of 14 bytes", std::vector<uint8_t>(reply.begin(), reply.end() - 1), KXLIB_ERR_READ_COM_NUMBER},
        {"silence", {}, KXLIB_ERR_READ_COM_NOTHING},
    };
    for (const auto& c : cases) {
        // The silence case skips Send by short-circuit, because it has nothing to send.
        ASSERT_TRUE(c.sent.empty() || pty.Send(c.sent));
        std::vector<uint8_t> got(reply.size());
        EXPECT_EQ(KxComRead(slot, uint32_t(got.size()), got.data(), 0), c.code) << c.what;
        // Only the bytes that were actually sent are compared; the rest of the buffer is not
        // checked.
        EXPECT_TRUE(std::equal(c.sent.begin(), c.sent.end(), got.begin())) << c.what;
    }
}

// Timeouts of 0 and 150 ms still wait one full 200 ms attempt, while 600 ms waits three; waits
// come in whole attempts, with at least one.
TEST_F(SerialTransportTest, ReadTimeoutGivesAttemptsOf200Ms)
{
    uint8_t byte = 0;
    for (const auto& [timeoutMs, waitsAtLeast] : {std::pair{0u, 200}, std::pair{150u, 200}, std::pair{600u, 600}}) {
        const auto start = Clock::now();
        EXPECT_EQ(KxComRead(slot, 1, &byte, timeoutMs), KXLIB_ERR_READ_COM_NOTHING) << timeoutMs;
        const auto elapsed = Clock::now() - start;
        EXPECT_GE(elapsed, milliseconds(waitsAtLeast)) << timeoutMs;
        EXPECT_LE(elapsed, kxtest::WaitBound(milliseconds(waitsAtLeast))) << timeoutMs;
    }
}

// Six bytes arrive, then the rest 450 ms later, past two 200 ms attempts; the read keeps the bytes
// it already has and finishes within the 5000 ms limit.
TEST_F(SerialTransportTest, ReplyStraddlingTwoAttemptsStaysWhole)
{
    const std::vector<uint8_t> reply{0xFD, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    std::thread box([&] {
        pty.Send(std::vector<uint8_t>(reply.begin(), reply.begin() + 6));
        std::this_thread::sleep_for(milliseconds(450));  // past the end of the first attempts
        pty.Send(std::vector<uint8_t>(reply.begin() + 6, reply.end()));
    });
    std::vector<uint8_t> got(reply.size());
    EXPECT_EQ(KxComRead(slot, uint32_t(got.size()), got.data(), 5000), 0u);
    box.join();
    EXPECT_EQ(got, reply);
}

// With the device gone, the 10000 ms read fails at once with the read error and the write fails
// too, yet CloseAllKxDevices still succeeds and clears the slot's handle.
TEST_F(SerialTransportTest, VanishedDeviceFailsEveryCallAtOnce)
{
    pty.CloseMaster();
    uint8_t buffer[3];
    const auto start = Clock::now();
    EXPECT_EQ(KxComRead(slot, sizeof buffer, buffer, 10000), KXLIB_ERR_READ_COM);
    EXPECT_LE(Clock::now() - start, kxtest::kAtOnce) << "no waiting out 50 attempts";
    const uint8_t frame[] = {0xF0, 0x02};
    EXPECT_EQ(KxComWrite(slot, sizeof frame, frame), KXLIB_ERR_WRITE_COM);
    EXPECT_EQ(CloseAllKxDevices(), 0u) << "the port still closes cleanly";
    EXPECT_EQ(slot->comHandle, nullptr);
}

// Both an unset slot and nullptr are rejected as unknown handles before any I/O; the 50 ms Receive
// confirms that nothing reached the master.
TEST_F(SerialTransportTest, HandlesAreValidatedFirst)
{
    uint8_t byte = 0;
    KxDeviceSlot* unknown = &KxState().comSlots[1];
    EXPECT_EQ(KxComWrite(unknown, 1, &byte), KXLIB_ERR_UNKNOWN_DEVICE_HANDLE);
    EXPECT_EQ(KxComRead(unknown, 1, &byte, 0), KXLIB_ERR_UNKNOWN_DEVICE_HANDLE);
    EXPECT_EQ(KxComRead(nullptr, 1, &byte, 0), KXLIB_ERR_UNKNOWN_DEVICE_HANDLE);
    EXPECT_EQ(pty.Receive(1, milliseconds(50)), std::vector<uint8_t>{}) << "nothing sent";
}

}  // namespace
