// USB devices plugged in and pulled out: WaitKxUsbChange and
// GetKxUsbDevicePresent over the simulated driver.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "CommandFixture.h"
#include "kxlib/UsbLibFixture.h"

namespace {

using usbtest::BoxDevice;
using usbtest::LinkDevice;
using usbtest::ProcessSerial;
using usbtest::RadioBox;

constexpr uint32_t kLongWaitMs = 20000;  // only a failure waits this long

class UsbChangeTest : public UsbLibTest {
protected:
    // A waiter on another thread; its result, or nothing when it still waits
    // after a long while.
    static std::future<uint32_t> WaitOnAnotherThread(uint32_t* seen, uint32_t timeoutMs = kLongWaitMs) {
        return std::async(std::launch::async, [seen, timeoutMs] { return WaitKxUsbChange(seen, timeoutMs); });
    }

    static bool Finishes(std::future<uint32_t>& result) {
        return result.wait_for(std::chrono::milliseconds(kLongWaitMs + 5000)) == std::future_status::ready;
    }
};

TEST_F(UsbChangeTest, CountsEachPluggingAndPulling) {
    const size_t first = driver.AddDevice(BoxDevice("Tavo Interface", ProcessSerial(0)));
    StartAndList();
    uint32_t seen = 0;
    // Changes before the first listing do not count.
    EXPECT_EQ(WaitKxUsbChange(&seen, 0), KXLIB_ERR_TIMEOUT);
    EXPECT_EQ(seen, 0u);

    auto plugged = WaitOnAnotherThread(&seen);
    driver.AddDevice(BoxDevice("Tavo Interface", ProcessSerial(1)));
    ASSERT_TRUE(Finishes(plugged));
    EXPECT_EQ(plugged.get(), 0u);
    const uint32_t afterPlugging = seen;
    EXPECT_NE(afterPlugging, 0u);

    // A change the caller has not seen yet is answered at once.
    driver.Unplug(first);
    uint32_t stale = afterPlugging;
    EXPECT_EQ(WaitKxUsbChange(&stale, 0), 0u);
    EXPECT_NE(stale, afterPlugging);
    seen = stale;
    EXPECT_EQ(WaitKxUsbChange(&seen, 10), KXLIB_ERR_TIMEOUT);
    EXPECT_EQ(seen, stale) << "a time-out leaves the count as it was";

    // The listing shows what the change made.
    ASSERT_EQ(InitKxUsbDeviceList(), 0u);
    ASSERT_EQ(GetKxUsbDeviceCount(), 1u);
    EXPECT_STREQ(GetKxSerialNumberText(GetKxUsbDeviceHandle(0)), usbtest::SerialText(ProcessSerial(1)).c_str());
}

// A watcher waits without the library lock: a download that holds the lock
// (here it stands still in its progress report) does not keep it from
// hearing of a box plugged in meanwhile.
TEST_F(UsbChangeTest, WaitsWhileAnotherThreadHoldsTheLibrary) {
    driver.AddDevice(BoxDevice("Tavo Interface", ProcessSerial(0)));
    StartAndList();
    KxDeviceHandle handle = GetKxUsbDeviceHandle(0);
    ASSERT_EQ(OpenKxUsbDevice(handle), 0u);

    struct Hold {
        std::promise<void> entered;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        bool once = false;
    } hold;
    auto progress = [](void* context, uint32_t, uint32_t) -> int {
        auto& self = *static_cast<Hold*>(context);
        if (!self.once) {
            self.once = true;
            self.entered.set_value();
            self.released.wait();
        }
        return 0;
    };
    const std::vector<uint8_t> image(1024, 0x42);
    auto download = std::async(std::launch::async, [&] {
        return DownloadKxProgramEx(handle, KX_MEM_FLASH1, image.data(), static_cast<uint32_t>(image.size()),
                                   KX_DOWNLOAD_STORE, "Hold", 4, progress, &hold);
    });
    hold.entered.get_future().wait();

    uint32_t seen = 0;
    auto waiter = WaitOnAnotherThread(&seen);
    driver.AddDevice(BoxDevice("Tavo Interface", ProcessSerial(1)));
    const bool heard = waiter.wait_for(std::chrono::milliseconds(kLongWaitMs)) == std::future_status::ready;
    hold.release.set_value();
    ASSERT_TRUE(heard) << "the waiter was held up by the download";
    EXPECT_EQ(waiter.get(), 0u);
    EXPECT_EQ(download.get(), 0u);
}

TEST_F(UsbChangeTest, CloseWakesAWaiter) {
    Start();
    uint32_t seen = 0;
    auto waiter = WaitOnAnotherThread(&seen);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // most likely waiting by now
    ASSERT_EQ(CloseKxLib(), 0u);
    ASSERT_TRUE(Finishes(waiter));
    EXPECT_EQ(waiter.get(), KXLIB_ERR_LIB_IS_NOT_INITIALIZED);
    // Started again, the library counts afresh.
    driver.AddDevice(BoxDevice("Tavo Interface", ProcessSerial(0)));
    Start();
    EXPECT_EQ(WaitKxUsbChange(&seen, 0), KXLIB_ERR_TIMEOUT);
    driver.AddDevice(BoxDevice("Tavo Interface", ProcessSerial(1)));
    EXPECT_EQ(WaitKxUsbChange(&seen, kLongWaitMs), 0u);
    EXPECT_EQ(seen, 1u);
}

TEST_F(UsbChangeTest, AnswersWhenItCannotWait) {
    uint32_t seen = 0;
    EXPECT_EQ(WaitKxUsbChange(&seen, 0), KXLIB_ERR_LIB_IS_NOT_INITIALIZED);
    Start();
    EXPECT_EQ(WaitKxUsbChange(nullptr, 0), KXLIB_ERR_INVALID_PARAM);
    ASSERT_EQ(CloseKxLib(), 0u);

    // A driver that cannot tell of changes.
    KxUsbDriverOps blind = *driver.Ops();
    blind.watchChanges = nullptr;
    blind.unwatchChanges = nullptr;
    ASSERT_EQ(KxSetUsbDriver(&blind), 0u);
    ASSERT_EQ(InitKxLib(), 0u);
    EXPECT_EQ(WaitKxUsbChange(&seen, kLongWaitMs), KXLIB_ERR_NOT_SUPPORTED);
    ASSERT_EQ(CloseKxLib(), 0u);

    // No USB at all.
    KxSetUsbDriver(nullptr);
    setenv("KXLIB_USB_DRIVER", "none", 1);
    EXPECT_EQ(InitKxLib(), KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS);
    unsetenv("KXLIB_USB_DRIVER");
    EXPECT_EQ(WaitKxUsbChange(&seen, kLongWaitMs), KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED);
    EXPECT_EQ(seen, 0u);
}

// A direct box, and a link with a box by radio: each is there while it is
// plugged in, open or only listed, and asking never reaches the device.
TEST_F(UsbChangeTest, PresenceFollowsTheCable) {
    const size_t box = driver.AddDevice(BoxDevice("Tavo Interface", ProcessSerial(0)));
    std::shared_ptr<kxsim::VirtualRadioLink> link;
    const size_t linkDevice = driver.AddDevice(LinkDevice(ProcessSerial(1), usbtest::kLinkFirmware044, &link));
    link->Attach(3, RadioBox({ProcessSerial(2), 1, 2}));
    const size_t spare = driver.AddDevice(BoxDevice("Tavo Interface", ProcessSerial(3)));
    StartAndList();
    ASSERT_EQ(GetKxUsbDeviceCount(), 4u);
    KxDeviceHandle direct = GetKxUsbDeviceHandle(0);
    KxDeviceHandle radio = GetKxUsbDeviceHandle(2);
    KxDeviceHandle listed = GetKxUsbDeviceHandle(3);
    ASSERT_EQ(GetKxDeviceTyp(radio), KX_TAVO_IF_OVER_RF);
    ASSERT_EQ(OpenKxUsbDevice(direct), 0u);
    ASSERT_EQ(OpenKxUsbDevice(radio), 0u);
    driver.ClearRequests();

    struct Step {
        const char* what;
        size_t unplug;
        std::vector<uint32_t> expected;  // direct, radio, listed
    };
    const uint32_t gone = KXLIB_ERR_DEVICE_NOT_PRESENT;
    const Step steps[] = {
        {"all plugged in", SIZE_MAX, {0, 0, 0}},
        {"the direct box pulled", box, {gone, 0, 0}},
        {"the radio link pulled", linkDevice, {gone, gone, 0}},
        {"the listed box pulled", spare, {gone, gone, gone}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.unplug != SIZE_MAX) driver.Unplug(step.unplug);
        EXPECT_EQ(std::vector<uint32_t>({GetKxUsbDevicePresent(direct), GetKxUsbDevicePresent(radio),
                                         GetKxUsbDevicePresent(listed)}),
                  step.expected);
    }
    EXPECT_TRUE(driver.Requests().empty()) << "a request reached a device";
    EXPECT_EQ(direct->connected, 0u);
    EXPECT_EQ(CloseAllKxDevices(), 0u);
}

TEST_F(UsbChangeTest, PresenceOfWhatIsNoUsbDevice) {
    EXPECT_EQ(GetKxUsbDevicePresent(nullptr), KXLIB_ERR_LIB_IS_NOT_INITIALIZED);
    driver.AddDevice(BoxDevice("Tavo Interface", ProcessSerial(0)));
    StartAndList();
    EXPECT_EQ(GetKxUsbDevicePresent(nullptr), KXLIB_ERR_UNKNOWN_DEVICE_HANDLE);
    EXPECT_EQ(GetKxUsbDevicePresent(GetKxUsbDeviceHandle(0) + 1), KXLIB_ERR_UNKNOWN_DEVICE_HANDLE);
    EXPECT_EQ(GetKxUsbDevicePresent(&KxState().comSlots[0]), KXLIB_ERR_UNKNOWN_DEVICE_HANDLE);
    ASSERT_EQ(CloseKxLib(), 0u);

    KxUsbDriverOps blind = *driver.Ops();
    blind.devicePresent = nullptr;
    ASSERT_EQ(KxSetUsbDriver(&blind), 0u);
    ASSERT_EQ(InitKxLib(), 0u);
    ASSERT_EQ(InitKxUsbDeviceList(), 0u);
    EXPECT_EQ(GetKxUsbDevicePresent(GetKxUsbDeviceHandle(0)), KXLIB_ERR_NOT_SUPPORTED);
    CloseKxLib();  // while the table lives
}

TEST(UsbPresenceOfASerialBox, IsNotAsked) {
    KX_SKIP_WITHOUT_BOX_LINE();
    cmdtest::BoxConnection connection;
    connection.Open(cmdtest::Link::Serial, cmdtest::MakeTestBox());
    EXPECT_EQ(GetKxUsbDevicePresent(connection.handle), KXLIB_ERR_DEVICE_NOT_SUPPORTET);
}

}  // namespace
