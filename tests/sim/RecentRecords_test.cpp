// What the virtual box, the radio link and the simulated driver keep of what
// they received: the most recent frames and requests, never more, so that a
// demo box can run all day.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "kxlib/KxUsbDriver.h"
#include "sim/SimUsbDefaultDevices.h"
#include "sim/VirtualRadioLink.h"

namespace kxsim {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

constexpr uint8_t kDeviceInfo[] = {0xF0, 0x02};

TEST(RecentRecords, SerialBytesAndCommandsKeepTheLatestOnly) {
    VirtualBox box;
    const size_t frames = kRecentSerialBytes;  // twice the bytes the record keeps
    for (size_t i = 0; i < frames; ++i) box.FeedSerial(kDeviceInfo, sizeof kDeviceInfo);
    const uint8_t last[] = {0xF0, 0x03};  // program state
    box.FeedSerial(last, sizeof last);

    const Bytes received = box.SerialReceived();
    ASSERT_EQ(received.size(), kRecentSerialBytes);
    EXPECT_EQ(Bytes(received.end() - 4, received.end()), (Bytes{0xF0, 0x02, 0xF0, 0x03}));
    const std::vector<BoxCommand> commands = box.CommandLog();
    ASSERT_EQ(commands.size(), kRecentEntries);
    EXPECT_EQ(commands.back(), BoxCommand::ProgramState);
    EXPECT_EQ(commands.front(), BoxCommand::DeviceInfo);

    // Waiting counts every byte that came, the dropped ones too.
    EXPECT_TRUE(box.WaitForSerialBytes(2 * frames + 2, 0ms));
    EXPECT_FALSE(box.WaitForSerialBytes(2 * frames + 3, 0ms));
    box.ClearRecords();
    EXPECT_TRUE(box.SerialReceived().empty());
    EXPECT_FALSE(box.WaitForSerialBytes(1, 0ms));
}

TEST(RecentRecords, VendorRequestsKeepTheLatestOnly) {
    auto box = std::make_shared<VirtualBox>();
    VirtualRadioLink link;
    link.Attach(1, box);
    const auto radioRequest = [](uint32_t i) { return VendorSetup{0x50, 0x0101, static_cast<uint16_t>(i)}; };
    uint8_t reply[43];
    uint32_t delivered = 0;
    for (uint32_t i = 0; i < kRecentEntries + 100; ++i) {
        box->VendorIn({0xF0, 0x0002, static_cast<uint16_t>(i)}, reply, 14, delivered);
        link.VendorIn(radioRequest(i), reply, 5, delivered);
    }
    // The box holds its direct and its radio requests in one record.
    const std::vector<VendorRecord> boxRecords = box->UsbReceived();
    ASSERT_EQ(boxRecords.size(), kRecentEntries);
    EXPECT_EQ(boxRecords.back().setup.index, radioRequest(kRecentEntries + 99).index);
    EXPECT_TRUE(boxRecords.back().radio);
    const std::vector<VendorRecord> linkRecords = link.Received();
    ASSERT_EQ(linkRecords.size(), kRecentEntries);
    EXPECT_EQ(linkRecords.front().setup.index, 100);
    EXPECT_EQ(linkRecords.back().setup.index, kRecentEntries + 99);
}

TEST(RecentRecords, DriverRequestsKeepTheLatestOnly) {
    SimUsbDriver driver;
    AddDefaultSimUsbDevices(driver);
    const KxUsbDriverOps& ops = *driver.Ops();
    KxUsbHandle handle = nullptr;
    ASSERT_EQ(ops.openPath(ops.context, driver.DevicePath(0).c_str(), 0, &handle), 0u);
    for (uint32_t i = 0; i < kRecentEntries + 100; ++i) {
        uint8_t version[4];
        const uint32_t inputSize = i % 2;  // tells the last request from the others
        ops.ioControl(ops.context, handle, KX_IOCTL_GET_DRIVER_VERSION, version, inputSize, version, sizeof version,
                      nullptr, nullptr);
    }
    ops.closeHandle(ops.context, handle);
    const std::vector<SimUsbRequest> requests = driver.Requests();
    ASSERT_EQ(requests.size(), kRecentEntries);
    EXPECT_EQ(requests.back().input.size(), (kRecentEntries + 99) % 2);
    EXPECT_EQ(requests.back().code, KX_IOCTL_GET_DRIVER_VERSION);
}

}  // namespace
}  // namespace kxsim
