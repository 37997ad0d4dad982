// Every command of the box through libusb, in its direct USB form (a Tavo
// Interface on its own port) and its radio form (one behind a VU Vede Vazi),
// answered by the same virtual box model the serial line and the simulated
// driver use.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "kxlib/KxLibState.h"
#include "kxlib/KxUsbLink.h"
#include "kxlib/ShortReplyCases.h"
#include "sim/DemoBox.h"
#include "sim/VirtualRadioLink.h"
#include "sim/usbfs/UsbfsDevice.h"
#include "usbfs/UsbfsFixture.h"

namespace {

using kxsim::BoxCommand;
using kxsim::Fault;

// Lists a direct box (index 0) and a link with a box on sub-channel 3 (index
// 2) and opens the one of the form under test.
class UsbfsCommandsTest : public UsbfsLibTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        UsbfsLibTest::SetUp();
        AddBox({1, 1, 2}, &direct);
        testbed.AddDevice(usbtest::LinkDevice(usbtest::ProcessSerial(1), usbtest::kLinkFirmware044, &link), {1, 2, 3});
        radio = usbtest::RadioBox({0x12AB0303u, 1, 2});
        link->Attach(3, radio);
        for (const auto& b : {direct, radio}) kxsim::StoreDemoProgram(*b);
        StartAndList();
        ASSERT_EQ(GetKxUsbDeviceCount(), 3u);
        handle = GetKxUsbDeviceHandle(Radio() ? 2 : 0);
        box = Radio() ? radio : direct;
        ASSERT_EQ(OpenKxUsbDevice(handle), 0u);
    }

    static bool Radio() { return GetParam(); }

    std::shared_ptr<kxsim::VirtualBox> direct;
    std::shared_ptr<kxsim::VirtualBox> radio;
    std::shared_ptr<kxsim::VirtualRadioLink> link;
    std::shared_ptr<kxsim::VirtualBox> box;  // the one under test
    KxDeviceHandle handle = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Forms, UsbfsCommandsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Radio" : "Direct"; });

// The program name without the blanks the radio form pads it with.
std::string Name(KxDeviceHandle handle, uint32_t program) {
    char name[KX_PROGRAM_NAME_SIZE + 1] = {};
    const uint32_t result = GetKxProgramName(handle, program, sizeof name, name);
    if (result != 0) return "error " + std::to_string(result);
    std::string text(name);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

TEST_P(UsbfsCommandsTest, IdentifiesTheBoxAndReadsLayoutAndNames) {
    EXPECT_EQ(GetKxDeviceTyp(handle), Radio() ? KX_TAVO_IF_OVER_RF : KX_TAVO_IF_USB);
    // Over radio the serial number is the link's.
    EXPECT_EQ(GetKxSerialNr(handle), usbtest::ProcessSerial(Radio() ? 1 : 0));
    std::array<uint8_t, KX_MEMORY_LAYOUT_SIZE> layout{};
    ASSERT_EQ(GetKxMemoryLayout(handle, layout.data(), static_cast<uint32_t>(layout.size())), 0u);
    EXPECT_EQ(layout, box->Layout().Bytes());
    EXPECT_EQ(Name(handle, KX_MEM_FLASH1), kxsim::kDemoProgramName);
}

TEST_P(UsbfsCommandsTest, StartsAndStopsAProgram) {
    ASSERT_EQ(StartKxProgram(handle, KX_MEM_FLASH1), 0u);
    EXPECT_EQ(box->State().mode, 1u);
    EXPECT_EQ(box->State().program, 0u);
    ASSERT_EQ(StopKxProgram(handle), 0u);
    EXPECT_EQ(box->State().mode, 0u);
}

TEST_P(UsbfsCommandsTest, WritesAndReadsMemory) {
    const uint32_t address = box->Layout().ramStart + 0x10;
    ASSERT_EQ(WriteKxMemoryData(handle, 0xA5, address), 0u);
    EXPECT_EQ(box->Peek(address), 0xA5);
    box->Poke(address + 1, 0x5A);
    std::array<uint8_t, KX_MEMORY_DATA_SIZE> bytes{};
    ASSERT_EQ(GetKxMemoryData(handle, bytes.data(), static_cast<uint32_t>(bytes.size()), address), 0u);
    EXPECT_EQ(bytes[0], 0xA5);
    EXPECT_EQ(bytes[1], 0x5A);
}

TEST_P(UsbfsCommandsTest, DownloadsAProgramThatReadsBack) {
    std::vector<uint8_t> image(300);
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 3);
    ASSERT_EQ(DownloadKxProgram(handle, KX_MEM_FLASH2, image.data(), static_cast<uint32_t>(image.size()),
                                KX_DOWNLOAD_STORE, "Usbfs", 5),
              0u);
    const uint32_t start = box->Layout().flash2Start;
    EXPECT_EQ(box->PeekRange(start, image.size()), image);
    EXPECT_EQ(Name(handle, KX_MEM_FLASH2), "Usbfs");
    std::array<uint8_t, KX_MEMORY_DATA_SIZE> bytes{};
    ASSERT_EQ(GetKxMemoryData(handle, bytes.data(), static_cast<uint32_t>(bytes.size()), start + 100), 0u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 10, image.begin() + 100));
}

// A request the box refuses is stalled on the bus and read as such.
TEST_P(UsbfsCommandsTest, ARefusedRequestIsAStall) {
    box->AddFault(BoxCommand::StartProgram, Fault::Fail(KXLIB_ERR_STALL_PID));
    EXPECT_EQ(StartKxProgram(handle, KX_MEM_FLASH1), KXLIB_ERR_STALL_PID);
    EXPECT_EQ(box->State().mode, 0u);
}

// libusb tells how much a control transfer really carried: a reply the box
// cuts short is reported as such, as over the simulated driver.
TEST_P(UsbfsCommandsTest, EveryCommandReportsASilentReply) {
    shortreply::EveryCommandReportsASilentReply(*box, handle, Radio());
}

TEST_P(UsbfsCommandsTest, MemoryReadOneByteShort) { shortreply::MemoryReadOneByteShort(*box, handle, Radio()); }

// The same when the bus delivers fewer bytes than the box sent: an
// identification one byte short fails the open, the next open succeeds.
TEST_F(UsbfsLibTest, IdentificationCutOnTheWayFailsTheOpen) {
    const size_t device = AddBox({1, 1, 2});
    StartAndList();
    KxDeviceHandle handle = GetKxUsbDeviceHandle(0);
    constexpr uint8_t kIdentify = 0xF0;
    testbed.Device(device).DeliverFewer(kIdentify, 13);
    EXPECT_EQ(OpenKxUsbDevice(handle), KXLIB_ERR_ERROR_SHORT_TRANSFER);
    EXPECT_EQ(OpenKxUsbDevice(handle), 0u);
    EXPECT_EQ(GetKxSerialNr(handle), usbtest::ProcessSerial());
}

TEST_P(UsbfsCommandsTest, ClosesAndOpensAgain) {
    ASSERT_EQ(CloseAllKxDevices(), 0u);
    ASSERT_EQ(OpenKxUsbDevice(handle), 0u);
    EXPECT_EQ(Name(handle, KX_MEM_FLASH1), kxsim::kDemoProgramName);
}

// The wait limit of a device is the one its time-out record says: a box
// slower than it is given up on, and the download raises it for the erase.
TEST_F(UsbfsLibTest, SlowEraseIsAnsweredWithinTheDownloadsRaisedLimit) {
    std::shared_ptr<kxsim::VirtualBox> box;
    AddBox({1, 1, 2}, &box);
    StartAndList();
    KxDeviceHandle handle = GetKxUsbDeviceHandle(0);
    ASSERT_EQ(OpenKxUsbDevice(handle), 0u);
    const std::array<uint8_t, 8> shortLimit = {0, 0, 0, 0, 0x2C, 0x01, 0, 0};  // 300 ms
    ASSERT_EQ(KxUsbIoctl(handle->usbHandle, nullptr, KX_IOCTL_SET_TIMEOUT, shortLimit.data(), 8, nullptr, 0, nullptr),
              0u);

    box->AddFault(BoxCommand::DownloadStart, Fault::Delay(1000));
    const std::vector<uint8_t> image(256, 0x42);
    EXPECT_EQ(DownloadKxProgram(handle, KX_MEM_FLASH1, image.data(), 256, KX_DOWNLOAD_STORE, "Slow", 4), 0u);
    EXPECT_EQ(box->Program(kxsim::kFlash1).NameText(), "Slow");

    std::array<uint8_t, 8> after{};
    ASSERT_EQ(KxUsbIoctl(handle->usbHandle, nullptr, KX_IOCTL_GET_TIMEOUT, nullptr, 0, after.data(), 8, nullptr), 0u);
    EXPECT_EQ(after, shortLimit) << "the download sets the limit back";

    // Outside a download the short limit holds.
    box->AddFault(BoxCommand::ProgramState, Fault::Delay(1000));
    EXPECT_EQ(StopKxProgram(handle), KXLIB_ERR_TIMEOUT);
}

}  // namespace
