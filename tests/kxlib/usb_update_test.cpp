// UpdateKxUsbDeviceList: devices plugged in are listed in free slots, the
// slots of devices pulled out are freed once nobody uses them, and nothing
// else is touched, not even while a download runs.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "CommandFixture.h"
#include "GatedUsbDriver.h"
#include "kxlib/KxLib.h"
#include "kxlib/platform/KxSleep.h"
#include "sim/DemoBox.h"
#include "sim/SimUsbDriver.h"
#include "sim/VirtualRadioLink.h"

namespace usb_update_test {
namespace {

using cmdtest::ProcessSerial;
using cmdtest::UsbDeviceOf;

// The sleep hook returns at once, so pauses the library takes cost no time.
void NoPause(uint32_t) {}

// A demo box that differs only in its first serial, so several boxes can be told apart.
std::shared_ptr<kxsim::VirtualBox> BoxWithSerial(uint32_t serial) {
    kxsim::BoxIdentity identity = kxsim::DemoIdentity();
    identity.serialNumbers[0] = serial;
    return kxsim::MakeDemoBox(identity);
}

struct Update {
    uint32_t result = 1;
    std::vector<KxDeviceHandle> added;
};

Update RunUpdate(uint32_t capacity = 16) {
    Update update;
    std::vector<KxDeviceHandle> handles(capacity);
    uint32_t count = 99;
    update.result = UpdateKxUsbDeviceList(handles.data(), capacity, &count);
    // The count may exceed the capacity, since it reports every new device, but only the first
    // capacity handles are written, hence the smaller of the two.
    handles.resize(std::min(count, capacity));
    update.added = handles;
    return update;
}

// Each test starts with box A listed, opened and reached through the gate.
class UsbUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // CloseKxLib first, so that nothing from an earlier test remains.
        CloseKxLib();
        KxSetSleepHook(NoPause);
        boxA = BoxWithSerial(ProcessSerial(0));
        deviceA = driver.AddDevice(UsbDeviceOf(boxA->Identity(), boxA));
        ASSERT_EQ(KxSetUsbDriver(gate.Ops()), 0u);
        ASSERT_EQ(InitKxLib(), 0u);
        ASSERT_EQ(InitKxUsbDeviceList(), 0u);
        a = GetKxUsbDeviceHandle(0);
        ASSERT_EQ(OpenKxUsbDevice(a), 0u);
    }

    void TearDown() override {
        // The gate is opened first so that a request held there is released before CloseKxLib
        // closes the devices.
        gate.Open();
        CloseKxLib();
        KxSetUsbDriver(nullptr);
        KxSetSleepHook(nullptr);
    }

    // A VU Vede Vazi with a box on sub-channel 3.
    size_t PlugLink(uint32_t linkSerial, uint32_t boxSerial) {
        kxsim::BoxIdentity identity = kxsim::RadioLinkIdentity();
        identity.serialNumbers[0] = linkSerial;
        auto link = std::make_shared<kxsim::VirtualRadioLink>(identity);
        link->Attach(3, BoxWithSerial(boxSerial));
        // The link is kept in links so that it lives as long as the test.
        links.push_back(link);
        return driver.AddDevice(UsbDeviceOf(identity, link));
    }

    kxsim::SimUsbDriver driver;
    // gate is declared after driver, so it is built from the ops of an already constructed driver.
    many_test::GatedUsbDriver gate{driver.Ops()};
    std::shared_ptr<kxsim::VirtualBox> boxA;
    std::vector<std::shared_ptr<kxsim::VirtualRadioLink>> links;
    size_t deviceA = 0;
    KxDeviceHandle a = nullptr;
};

TEST_F(UsbUpdateTest, PluggedDevicesGoToFreeSlotsAndTheOpenBoxStaysAsItIs) {
    auto boxB = BoxWithSerial(ProcessSerial(1));
    driver.AddDevice(UsbDeviceOf(boxB->Identity(), boxB));
    PlugLink(ProcessSerial(2), 0x00C0FFEE);
    // The requests of SetUp are cleared so that only those of the update are checked.
    gate.ClearRequests();

    const Update update = RunUpdate();
    // No request went to A's path: the update leaves the open device alone.
    for (const auto& request : gate.Requests()) EXPECT_NE(request.path, driver.DevicePath(deviceA));
    ASSERT_EQ(update.result, 0u);
    ASSERT_EQ(update.added.size(), 3u);  // B, the link, the box behind it
    EXPECT_EQ(GetKxDeviceTyp(update.added[0]), KX_TAVO_IF_USB);
    EXPECT_STREQ(GetKxSerialNumberText(update.added[0]), cmdtest::HexText(ProcessSerial(1)).c_str());
    EXPECT_EQ(GetKxDeviceTyp(update.added[1]), KX_TAVO_RF_DATA_LINK);
    EXPECT_EQ(GetKxDeviceTyp(update.added[2]), KX_TAVO_IF_OVER_RF);
    EXPECT_STREQ(GetKxSerialNumberText(update.added[2]), "00C0FFEE");
    EXPECT_EQ(GetKxUsbDeviceCount(), 4u);
    // A keeps handle 0, and the three new devices fill the slots after it.
    EXPECT_EQ(GetKxUsbDeviceHandle(0), a);

    // A was not closed, reopened or asked anything by the update.  It works on.
    uint8_t data[KX_MEMORY_DATA_SIZE];
    EXPECT_EQ(GetKxMemoryData(a, data, sizeof data, 0x50000), 0u);
    for (KxDeviceHandle handle : update.added) {
        if (GetKxDeviceTyp(handle) != KX_TAVO_RF_DATA_LINK) {
            EXPECT_EQ(OpenKxUsbDevice(handle), 0u) << GetKxDeviceName(handle);
        }
    }

    // Nothing new: nothing added, nothing changed.
    const Update again = RunUpdate();
    EXPECT_EQ(again.result, 0u);
    EXPECT_TRUE(again.added.empty());
    EXPECT_EQ(GetKxUsbDeviceCount(), 4u);
}

// A slot is freed only once its device is gone and closed; a box plugged in
// again is listed anew.
TEST_F(UsbUpdateTest, SlotOfAPulledDeviceIsFreedOnceClosed) {
    driver.Unplug(deviceA);
    Update update = RunUpdate();
    EXPECT_EQ(update.result, 0u);
    EXPECT_TRUE(update.added.empty());
    // Unplugged but still open, A keeps its slot and its type.
    EXPECT_EQ(GetKxDeviceTyp(a), KX_TAVO_IF_USB) << "still open: kept";

    ASSERT_EQ(CloseAllKxDevices(), 0u);
    update = RunUpdate();
    EXPECT_EQ(update.result, 0u);
    // After closing, the update frees the slot: the handle is unknown and the count is 0.
    EXPECT_EQ(GetKxDeviceTyp(a), KXLIB_ERR_UNKNOWN_DEVICE_HANDLE);
    EXPECT_EQ(GetKxUsbDeviceHandle(0), nullptr);
    EXPECT_EQ(GetKxUsbDeviceCount(), 0u);

    driver.AddDevice(UsbDeviceOf(boxA->Identity(), boxA));
    update = RunUpdate();
    ASSERT_EQ(update.added.size(), 1u);
    // The box plugged in again is listed as a new device and opens.
    EXPECT_EQ(OpenKxUsbDevice(update.added[0]), 0u);
}

// A VU Vede Vazi leaves with the boxes behind it, and not while one of them is open.
TEST_F(UsbUpdateTest, LinkLeavesWithItsRadioSlots) {
    const size_t link = PlugLink(ProcessSerial(2), 0x00C0FFEE);
    Update update = RunUpdate();
    ASSERT_EQ(update.added.size(), 2u);
    const KxDeviceHandle radio = update.added[1];
    ASSERT_EQ(OpenKxUsbDevice(radio), 0u);

    driver.Unplug(link);
    EXPECT_EQ(RunUpdate().result, 0u);
    // The link's slot stays while a radio box behind it is open.
    EXPECT_EQ(GetKxDeviceTyp(update.added[0]), KX_TAVO_RF_DATA_LINK) << "a box behind it is open";
    EXPECT_EQ(GetKxDeviceTyp(radio), KX_TAVO_IF_OVER_RF);

    ASSERT_EQ(CloseAllKxDevices(), 0u);
    EXPECT_EQ(RunUpdate().result, 0u);
    EXPECT_EQ(GetKxDeviceTyp(update.added[0]), KXLIB_ERR_UNKNOWN_DEVICE_HANDLE);
    EXPECT_EQ(GetKxDeviceTyp(radio), KXLIB_ERR_UNKNOWN_DEVICE_HANDLE);
    EXPECT_EQ(GetKxUsbDeviceCount(), 1u);  // A
}

// The update neither waits for nor disturbs a download that runs meanwhile.
TEST_F(UsbUpdateTest, RunsBesideADownload) {
    const std::vector<uint8_t> image(3000, 0x5A);
    // A's requests are held at the gate, so the download stops part way.
    gate.Close(driver.DevicePath(deviceA), 8);
    auto download = std::async(std::launch::async, [&] {
        return DownloadKxProgram(a, KX_MEM_FLASH2, image.data(), static_cast<uint32_t>(image.size()),
                                 KX_DOWNLOAD_STORE, "Beside", 6);
    });
    // Only once the download is held does the update run, so the two overlap.
    ASSERT_TRUE(gate.WaitUntilHeld());
    auto boxB = BoxWithSerial(ProcessSerial(1));
    driver.AddDevice(UsbDeviceOf(boxB->Identity(), boxB));
    // The link is plugged and unplugged before the update runs, so only box B is new.
    driver.Unplug(PlugLink(ProcessSerial(2), 0x00C0FFEE));  // comes and goes: never listed

    auto update = std::async(std::launch::async, [] { return RunUpdate(); });
    const bool prompt = update.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    // The gate is opened before the assert so that the download can finish and its future does not
    // block if the update hung.
    gate.Open();
    ASSERT_TRUE(prompt) << "the update waited for the download";
    const Update result = update.get();
    EXPECT_EQ(result.result, 0u);
    ASSERT_EQ(result.added.size(), 1u);
    EXPECT_EQ(download.get(), 0u);
    // The box's memory at 0x50000 holds the whole image, so the update did not disturb the
    // download.
    EXPECT_EQ(boxA->PeekRange(0x50000, image.size()), image);
    EXPECT_EQ(OpenKxUsbDevice(result.added[0]), 0u);
}

// More devices than the caller's array: all are listed, the count says so.
TEST_F(UsbUpdateTest, AllAreListedWhateverTheCapacity) {
    std::vector<std::shared_ptr<kxsim::VirtualBox>> boxes;
    for (uint32_t i = 0; i < 3; ++i) {
        boxes.push_back(BoxWithSerial(0x00DD0000u + i));
        driver.AddDevice(UsbDeviceOf(boxes.back()->Identity(), boxes.back()));
    }
    KxDeviceHandle first = nullptr;
    uint32_t count = 0;
    // With room for one handle only the first is written, while the count still says three.
    EXPECT_EQ(UpdateKxUsbDeviceList(&first, 1, &count), 0u);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(GetKxDeviceTyp(first), KX_TAVO_IF_USB);
    EXPECT_EQ(GetKxUsbDeviceCount(), 4u);
    // A null array, zero capacity and a null count are all accepted.
    EXPECT_EQ(UpdateKxUsbDeviceList(nullptr, 0, nullptr), 0u);
}

TEST_F(UsbUpdateTest, RefusedWithoutUsbSupport) {
    ASSERT_EQ(CloseKxLib(), 0u);
    KxSetUsbDriver(nullptr);
    setenv("KXLIB_USB_DRIVER", "none", 1);
    ASSERT_EQ(InitKxLib(), KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS);
    unsetenv("KXLIB_USB_DRIVER");
    uint32_t count = 7;
    EXPECT_EQ(UpdateKxUsbDeviceList(nullptr, 0, &count), KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED);
    // The refusal also sets the count to 0, overwriting the 7 preset.
    EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace usb_update_test
