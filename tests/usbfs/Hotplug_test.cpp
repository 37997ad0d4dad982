// Boxes plugged in and pulled out on the emulated USB: the library hears of
// it through libusb's hotplug events, and tells an open box from a gone one
// without asking the box.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>
#include <memory>

#include "sim/VirtualRadioLink.h"
#include "usbfs/UsbfsFixture.h"

namespace {

constexpr uint32_t kLongWaitMs = 20000;  // only a failure waits this long

TEST_F(UsbfsLibTest, HearsOfBoxesPluggedInAndPulledOut) {
    AddBox({1, 1, 2});
    StartAndList();
    uint32_t seen = 0;
    EXPECT_EQ(WaitKxUsbChange(&seen, 0), KXLIB_ERR_TIMEOUT);

    const size_t second = AddBox({1, 2, 3}, nullptr, 1);
    ASSERT_EQ(WaitKxUsbChange(&seen, kLongWaitMs), 0u);
    ASSERT_EQ(InitKxUsbDeviceList(), 0u);
    EXPECT_EQ(GetKxUsbDeviceCount(), 2u);

    const uint32_t beforePulling = seen;
    testbed.Unplug(second);
    ASSERT_EQ(WaitKxUsbChange(&seen, kLongWaitMs), 0u);
    EXPECT_NE(seen, beforePulling);
    ASSERT_EQ(InitKxUsbDeviceList(), 0u);
    EXPECT_EQ(GetKxUsbDeviceCount(), 1u);
}

TEST_F(UsbfsLibTest, CloseWakesAWatcher) {
    AddBox({1, 1, 2});
    StartAndList();
    uint32_t seen = 0;
    auto waiter = std::async(std::launch::async, [&seen] { return WaitKxUsbChange(&seen, kLongWaitMs); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // most likely waiting by now
    ASSERT_EQ(CloseKxLib(), 0u);
    ASSERT_EQ(waiter.wait_for(std::chrono::milliseconds(kLongWaitMs)), std::future_status::ready);
    EXPECT_EQ(waiter.get(), KXLIB_ERR_LIB_IS_NOT_INITIALIZED);
}

// An open direct box, an open box by radio and a listed box, pulled one
// after the other; the boxes never hear of the question.
TEST_F(UsbfsLibTest, PresenceFollowsTheCable) {
    std::shared_ptr<kxsim::VirtualBox> box;
    const size_t direct = AddBox({1, 1, 2}, &box);
    std::shared_ptr<kxsim::VirtualRadioLink> link;
    const size_t linkDevice =
        testbed.AddDevice(usbtest::LinkDevice(usbtest::ProcessSerial(1), usbtest::kLinkFirmware044, &link), {1, 2, 3});
    auto radioBox = usbtest::RadioBox({usbtest::ProcessSerial(2), 1, 2});
    link->Attach(3, radioBox);
    const size_t listed = AddBox({1, 3, 4}, nullptr, 3);
    StartAndList();
    ASSERT_EQ(GetKxUsbDeviceCount(), 4u);
    KxDeviceHandle handles[] = {GetKxUsbDeviceHandle(0), GetKxUsbDeviceHandle(2), GetKxUsbDeviceHandle(3)};
    ASSERT_EQ(OpenKxUsbDevice(handles[0]), 0u);
    ASSERT_EQ(OpenKxUsbDevice(handles[1]), 0u);
    box->ClearRecords();
    link->ClearRecords();

    const uint32_t gone = KXLIB_ERR_DEVICE_NOT_PRESENT;
    const struct {
        const char* what;
        size_t unplug;
        std::vector<uint32_t> expected;
    } steps[] = {
        {"all plugged in", SIZE_MAX, {0, 0, 0}},
        {"the direct box pulled", direct, {gone, 0, 0}},
        {"the radio link pulled", linkDevice, {gone, gone, 0}},
        {"the listed box pulled", listed, {gone, gone, gone}},
    };
    uint32_t seen = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.unplug != SIZE_MAX) {
            testbed.Unplug(step.unplug);
            // The listed box is looked up among the devices libusb knows,
            // which follow the kernel's events.
            ASSERT_EQ(WaitKxUsbChange(&seen, kLongWaitMs), 0u);
        }
        EXPECT_EQ(std::vector<uint32_t>({GetKxUsbDevicePresent(handles[0]), GetKxUsbDevicePresent(handles[1]),
                                         GetKxUsbDevicePresent(handles[2])}),
                  step.expected);
    }
    EXPECT_TRUE(box->UsbReceived().empty());
    EXPECT_TRUE(link->Received().empty());
    EXPECT_EQ(CloseAllKxDevices(), 0u);
}

}  // namespace
