// The serial link on Windows, against the build machine's virtual box:
// COM1 leads to kxbox (a demo Tavo Interface, serial number 12AB34CD,
// firmware 1.58.0.03), COM2 to a box that never answers (tests/wine/
// with-boxes.sh sets both up).
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kxlib/KxLib.h"
#include "kxlib/KxLibState.h"
#include "kxlib/KxSerialLink.h"
#include "kxlib/platform/KxSerialPort.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;

// Uses the steady clock, so a change of wall-clock time during a test does not bend the measured
// waits.
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Little-endian 24-bit word: the bytes 00 00 05 give 0x050000.
uint32_t Word24(const uint8_t* bytes) { return bytes[0] | bytes[1] << 8 | bytes[2] << 16; }

class Com1Box : public ::testing::Test {
protected:
    void SetUp() override {
        const uint32_t init = InitKxLib();
        // An OS without USB support still counts as success, because these tests only use the
        // serial link.
        ASSERT_TRUE(init == 0 || init == KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS) << std::hex << init;
        uint32_t error = 1;
        // Port 1 is COM1, which leads to kxbox.
        handle = OpenKxCommDevice(1, KX_TAVO_IF_COM, 5, &error);
        ASSERT_EQ(error, 0u) << std::hex << error;
        ASSERT_NE(handle, nullptr);
    }
    void TearDown() override { CloseKxLib(); }

    // The box's memory, 64 bytes at a time.
    Bytes Read(uint32_t address, size_t size) {
        Bytes bytes;
        // Reads whole chunks and keeps only what is asked for. Read(a, 1) fetches one full chunk
        // and keeps 1 byte; Read(a, 24) keeps 24 bytes of one chunk.
        for (size_t at = 0; at < size; at += KX_MEMORY_DATA_SIZE) {
            uint8_t chunk[KX_MEMORY_DATA_SIZE] = {};
            EXPECT_EQ(GetKxMemoryData(handle, chunk, KX_MEMORY_DATA_SIZE, address + uint32_t(at)), 0u);
            bytes.insert(bytes.end(), chunk, chunk + std::min<size_t>(KX_MEMORY_DATA_SIZE, size - at));
        }
        return bytes;
    }

    std::string ProgramName(uint32_t block) {
        // The extra byte stays zero, so the name is terminated even when the library fills all
        // KX_PROGRAM_NAME_SIZE bytes.
        char name[KX_PROGRAM_NAME_SIZE + 1] = {};
        EXPECT_EQ(GetKxProgramName(handle, block, KX_PROGRAM_NAME_SIZE, name), 0u) << block;
        return name;
    }

    KxDeviceHandle handle = nullptr;
};

TEST_F(Com1Box, IdentifiesTheBox) {
    EXPECT_EQ(GetKxDeviceTyp(handle), KX_TAVO_IF_COM);
    EXPECT_STREQ(GetKxDeviceName(handle), "Tavo Interface");
    EXPECT_STREQ(GetKxSerialNumberText(handle), "12AB34CD");
    EXPECT_STREQ(GetKxFirmwareText(handle), "1.58.0.03");
    // The text and numeric forms of the firmware version are both pinned to the same firmware.
    EXPECT_EQ(GetKxFirmware(handle), 0x013A0003u);
    EXPECT_EQ(GetKxSerialNr(handle), 0x12AB34CDu);
}

TEST_F(Com1Box, TellsLayoutAndProgramNames) {
    uint8_t layout[KX_MEMORY_LAYOUT_SIZE] = {};
    ASSERT_EQ(GetKxMemoryLayout(handle, layout, sizeof layout), 0u);
    // Pairs of start and end: Flash 1 0x010000–0x04FFFF, Flash 2 0x050000–0x08FFFF, RAM
    // 0x090000–0x0BFFFF, then the two internal RAMs.
    const std::array<uint32_t, 10> expected = {0x010000, 0x04FFFF, 0x050000, 0x08FFFF, 0x090000,
                                               0x0BFFFF, 0x000000, 0x0007FF, 0x000800, 0x00FFFF};
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Word24(layout + 3 * i), expected[i]) << i;
    EXPECT_EQ(ProgramName(KX_MEM_FLASH1), "Demo Lauflicht");
}

TEST_F(Com1Box, WritesAndReadsMemory) {
    // 0x0A0010 falls inside the RAM range 0x090000–0x0BFFFF of the layout test.
    constexpr uint32_t kAddress = 0x0A0010;  // in RAM
    // 0x5A and 0xA5 are bitwise complements, so across the two rounds every bit is written both as
    // 0 and as 1.
    for (const uint8_t value : {uint8_t{0x5A}, uint8_t{0xA5}}) {
        ASSERT_EQ(WriteKxMemoryData(handle, value, kAddress), 0u);
        EXPECT_EQ(Read(kAddress, 1), Bytes{value});
    }
}

TEST_F(Com1Box, DownloadsAProgramThatReadsBackWhole) {
    Bytes image(1000);  // eight blocks, the last one padded
    // A fixed seed gives the same image on every run.
    std::mt19937 random(20);
    for (uint8_t& byte : image) byte = static_cast<uint8_t>(random());
    ASSERT_EQ(DownloadKxProgram(handle, KX_MEM_FLASH2, image.data(), uint32_t(image.size()), KX_DOWNLOAD_STORE,
                                "Windows", 7),
              0u);
    // Flash 2 starts at 0x050000, so the image lands there.
    EXPECT_EQ(Read(0x050000, image.size()), image);
    // 1000 bytes fill eight 128-byte blocks, 1024 bytes in all; the 24 bytes after the image must
    // be zero.
    EXPECT_EQ(Read(0x050000 + image.size(), 1024 - image.size()), Bytes(1024 - image.size(), 0x00))
        << "the last block is padded with zeros";
    EXPECT_EQ(ProgramName(KX_MEM_FLASH2), "Windows");
}

TEST_F(Com1Box, StartsAndStopsAProgram) {
    ASSERT_EQ(StartKxProgram(handle, KX_MEM_FLASH1), 0u);
    ASSERT_EQ(StopKxProgram(handle), 0u);
    // A second stop finds nothing running and must fail with its own code, not succeed.
    EXPECT_EQ(StopKxProgram(handle), KXLIB_ERR_IF_NO_PROGRAM_IS_RUNNING);
}

TEST_F(Com1Box, APortThatIsOpenIsDeniedToEveryOtherOpener) {
    KxSerialPort* second = nullptr;
    // The fixture already holds COM1 through OpenKxCommDevice, so a second open is refused and
    // leaves `second` null.
    EXPECT_EQ(KxSerialPortOpen("\\\\.\\COM1", &second), KXLIB_ERR_ACCESS_DENIED);
    EXPECT_EQ(second, nullptr);
    // Once every device is closed, the same port can be opened again.
    ASSERT_EQ(CloseAllKxDevices(), 0u);
    ASSERT_EQ(KxSerialPortOpen("\\\\.\\COM1", &second), 0u) << "free again once closed";
    EXPECT_EQ(KxSerialPortClose(second), 0u);
}

// COM2 holds a box that never answers.
TEST(SilentBox, OpenWaitsOneSecondThenTwiceTheShortWaitAndFails) {
    // This test has no fixture, so it sets the library up and closes it itself.
    const uint32_t init = InitKxLib();
    ASSERT_TRUE(init == 0 || init == KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS) << std::hex << init;
    uint32_t error = 0;
    const auto start = Clock::now();
    EXPECT_EQ(OpenKxCommDevice(2, KX_TAVO_IF_COM, 5, &error), nullptr);
    const double seconds = SecondsSince(start);
    EXPECT_EQ(error, KXLIB_ERR_DEVICE_NOT_FOUND);
    // Three attempts: 1000 ms, then 200 ms and 200 ms.
    EXPECT_GE(seconds, 1.35);
    EXPECT_LT(seconds, 10.0) << "no wait may run away";
    CloseKxLib();
}

// Each read call waits the read constant and no longer; the library's reads
// of 5000 ms are 25 such calls.
TEST(SilentBox, AReadWaitsTheReadConstantAndAComReadItsAttempts) {
    const uint32_t init = InitKxLib();
    ASSERT_TRUE(init == 0 || init == KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS) << std::hex << init;
    // The slot is filled by hand, because OpenKxCommDevice fails against the silent box, as the
    // previous test shows.
    KxDeviceSlot& slot = KxState().comSlots[1];
    ASSERT_EQ(KxSerialPortOpen("\\\\.\\COM2", &slot.comHandle), 0u);
    ASSERT_EQ(KxSerialPortConfigure(slot.comHandle, 38400, &slot.commState), 0u);
    EXPECT_EQ(slot.commState.baudRate, 38400u);
    slot.self = &slot;
    slot.linkKind = KX_LINK_COM;

    uint8_t buffer[14];
    // A read constant of 200 ms and all other timeouts zero: each read call returns empty after
    // about 200 ms.
    slot.commTimeouts = KxCommTimeouts{0, 0, 200, 0, 0};
    ASSERT_EQ(KxSerialPortSetTimeouts(slot.comHandle, slot.commTimeouts), 0u);
    auto start = Clock::now();
    EXPECT_EQ(KxSerialPortRead(slot.comHandle, buffer, sizeof buffer), 0);
    EXPECT_GE(SecondsSince(start), 0.19);

    start = Clock::now();
    // A 1000 ms read made of 200 ms calls is five calls; with nothing ever arriving it ends in
    // KXLIB_ERR_READ_COM_NOTHING.
    EXPECT_EQ(KxComRead(&slot, sizeof buffer, buffer, 1000), KXLIB_ERR_READ_COM_NOTHING);
    EXPECT_GE(SecondsSince(start), 0.95) << "five attempts of 200 ms";
    EXPECT_LT(SecondsSince(start), 10.0);

    // With every timeout zero, a read returns at once with whatever is waiting, which from this
    // box is nothing.
    slot.commTimeouts = KxCommTimeouts{0, 0, 0, 0, 0};
    ASSERT_EQ(KxSerialPortSetTimeouts(slot.comHandle, slot.commTimeouts), 0u);
    EXPECT_EQ(KxSerialPortRead(slot.comHandle, buffer, sizeof buffer), 0) << "a zero constant takes what waits";
    CloseKxLib();
}

}  // namespace
