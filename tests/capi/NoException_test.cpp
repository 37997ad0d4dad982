// No C++ exception leaves a public function of the library, whichever of its
// allocations fails: each call made in a test below is repeated with its
// first, second, third ... allocation failing, until one run needs no more.
// Every run must end in a result code, and the library must be usable again
// afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kxlib/KxLib.h"
#include "kxlib/UsbTestDevices.h"
#include "sim/DemoBox.h"
#include "sim/SimUsbDriver.h"
#include "sim/platform/posix/VirtualBoxPty.h"
#include "tests/TempDir.h"
#include "tests/capi/FailingAllocations.h"

namespace {

using usbtest::ProcessSerial;

// Runs `call` with its 1st, 2nd, ... allocation failing, each time between
// `before` and `after` (which allocate freely).  Returns how many
// allocations the call makes when none fails.
int WithEachAllocationFailing(const std::function<void()>& before, const std::function<void()>& call,
                              const std::function<void()>& after) {
    for (int n = 1;; ++n) {
        before();
        bool escaped = false;
        failing::FailAllocation(n);
        try {
            call();
        } catch (...) {
            escaped = true;
        }
        const bool failed = failing::Failed();
        failing::FailAllocation(0);
        after();
        EXPECT_FALSE(escaped) << "an exception left the library when allocation " << n << " failed";
        if (!failed || escaped) return n - 1;
    }
}

class NoException : public ::testing::Test {
protected:
    void TearDown() override {
        CloseKxLib();
        KxSetUsbDriver(nullptr);
    }

    // A Tavo Interface on USB, and a VU Vede Vazi with one on sub-channel 3.
    void AddUsbBoxes() {
        driver.SetRecording(false);
        driver.AddDevice(usbtest::BoxDevice("Tavo Interface", ProcessSerial(1)));
        std::shared_ptr<kxsim::VirtualRadioLink> link;
        driver.AddDevice(usbtest::LinkDevice(ProcessSerial(2), usbtest::kLinkFirmware044, &link));
        link->Attach(3, usbtest::RadioBox({ProcessSerial(3), ProcessSerial(4), ProcessSerial(5)}));
    }

    void StartWithDriver() {
        ASSERT_EQ(KxSetUsbDriver(driver.Ops()), 0u);
        ASSERT_EQ(InitKxLib(), 0u);
    }

    // After a failure the library still starts and lists.
    void ExpectUsableAgain() {
        CloseKxLib();
        ASSERT_EQ(KxSetUsbDriver(driver.Ops()), 0u);
        EXPECT_EQ(InitKxLib(), 0u);
        EXPECT_EQ(InitKxUsbDeviceList(), 0u);
        EXPECT_EQ(GetKxUsbDeviceCount(), 3u);
        CloseKxLib();
    }

    kxsim::SimUsbDriver driver;
};

// Every allocation here is the library's own: each failure is reported as
// the library's memory code.
TEST_F(NoException, PortLookupAnswersOutOfMemory) {
    TempDir dir;
    std::filesystem::create_directories(dir.Path(".config/kxlib"));
    dir.Write(".config/kxlib/ports", "# bench\nCOM2=/dev/serial/by-id/usb-box\n");
    setenv("HOME", dir.Path("").c_str(), 1);
    unsetenv("KXLIB_COM2");
    uint32_t result = 0;
    char path[256];
    const int allocations = WithEachAllocationFailing(
        [] {}, [&] { result = GetKxComPortPath(2, path, sizeof path, nullptr); },
        [&] {
            if (failing::Failed()) {
                EXPECT_EQ(result, KXLIB_ERR_OUT_OF_MEMORY);
            }
        });
    EXPECT_GT(allocations, 0);
    EXPECT_EQ(result, 0u);
    EXPECT_STREQ(path, "/dev/serial/by-id/usb-box");
}

// The reader behind ReadKxHexFile allocates for its buffer, its pages, its
// messages and the fit's words: each failure answers the memory code.
TEST_F(NoException, HexFileReadAnswersNoMemory) {
    TempDir dir;
    dir.Write("gap.hex", ":0400000001020304F2\n:02001000AABB89\n:00000001FF\n");
    const std::string path = dir.Path("gap.hex");
    const uint8_t layout[KX_MEMORY_LAYOUT_SIZE] = {0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00};
    uint8_t image[64] = {};
    KxHexImageInfo info{};
    char messages[256];
    uint32_t result = 0;
    const int allocations = WithEachAllocationFailing(
        [] {},
        [&] { result = ReadKxHexFile(path.c_str(), layout, image, sizeof image, &info, messages, sizeof messages); },
        [&] {
            if (failing::Failed() && result != 0) {
                EXPECT_EQ(result, KXLIB_ERR_NO_MEMORY);
            }
        });
    EXPECT_GT(allocations, 0);
    ASSERT_EQ(result, 0u);
    EXPECT_EQ(info.readError, 0u);
    EXPECT_EQ(info.imageSize, 0x12u);
    const uint8_t expected[0x12] = {1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                    0xFF, 0xFF, 0xFF, 0xFF, 0xAA, 0xBB};
    EXPECT_EQ(std::memcmp(image, expected, sizeof expected), 0);
}

TEST_F(NoException, StartListAndClose) {
    AddUsbBoxes();
    ASSERT_EQ(KxSetUsbDriver(driver.Ops()), 0u);
    const int allocations = WithEachAllocationFailing(
        [] {},
        [] {
            InitKxLib();
            InitKxUsbDeviceList();
            GetKxUsbDevicePresent(GetKxUsbDeviceHandle(0));
            uint32_t changes = 0;
            WaitKxUsbChange(&changes, 0);
            CloseAllKxDevices();
            CloseKxLib();
        },
        [this] { ExpectUsableAgain(); });
    EXPECT_GT(allocations, 0);
}

// The update after a box was plugged in lists it, or answers a code and
// leaks nothing: the next listing finds every box again.
TEST_F(NoException, UpdateListsPluggedBox) {
    AddUsbBoxes();
    size_t plugged = 0;
    uint32_t result = 0;
    uint32_t count = 0;
    KxDeviceHandle added[4] = {};
    const int allocations = WithEachAllocationFailing(
        [&] {
            StartWithDriver();
            ASSERT_EQ(InitKxUsbDeviceList(), 0u);
            plugged = driver.AddDevice(usbtest::BoxDevice("Tavo Interface", ProcessSerial(6)));
        },
        [&] { result = UpdateKxUsbDeviceList(added, 4, &count); },
        [&] {
            if (failing::Failed() && result != 0) {
                EXPECT_EQ(result, KXLIB_ERR_OUT_OF_MEMORY);
            }
            CloseKxLib();
            driver.Unplug(plugged);
        });
    EXPECT_GT(allocations, 0);
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(count, 1u);
    ExpectUsableAgain();
}

// Opening a box and every command on it; by radio the commands that do not
// wait out the radio's pauses.
TEST_F(NoException, OpenAndCommandsOnUsbAndRadio) {
    AddUsbBoxes();
    const std::vector<uint8_t> image(300, 0x5A);
    const struct {
        const char* name;
        uint32_t index;
        bool everyCommand;
    } cases[] = {{"direct", 0, true}, {"radio", 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int allocations = WithEachAllocationFailing(
            [&] {
                StartWithDriver();
                ASSERT_EQ(InitKxUsbDeviceList(), 0u);
            },
            [&] {
                KxDeviceHandle handle = GetKxUsbDeviceHandle(c.index);
                if (OpenKxUsbDevice(handle) != 0) return;
                uint8_t buffer[KX_MEMORY_DATA_SIZE];
                GetKxMemoryLayout(handle, buffer, KX_MEMORY_LAYOUT_SIZE);
                GetKxSerialNr(handle);
                WriteKxMemoryData(handle, 0x12, 0x10000);
                StopKxProgram(handle);
                if (c.everyCommand) {
                    char name[KX_PROGRAM_NAME_SIZE];
                    GetKxProgramName(handle, 0, sizeof name, name);
                    GetKxMemoryData(handle, buffer, sizeof buffer, 0x10000);
                    DownloadKxProgram(handle, 1, image.data(), static_cast<uint32_t>(image.size()), 1, "x", 1);
                    StartKxProgram(handle, 1);
                }
                CloseKxSingleDevice(handle);
                CloseAllKxDevices();
            },
            [] {
                CloseKxLib();
                KxSetUsbDriver(nullptr);
            });
        EXPECT_GT(allocations, 0);
    }
    ExpectUsableAgain();
}

TEST_F(NoException, SerialOpenAndCommands) {
    kxsim::VirtualBoxPty box(kxsim::MakeDemoBox());
    setenv("KXLIB_COM1", box.SlavePath().c_str(), 1);
    KxSetUsbDriver(driver.Ops());
    ASSERT_EQ(InitKxLib(), 0u);
    uint32_t error = 0;
    const int allocations = WithEachAllocationFailing(
        [] {},
        [&] {
            KxDeviceHandle handle = OpenKxCommDevice(1, KX_TAVO_IF_COM, 5, &error);
            if (handle == nullptr) return;
            uint8_t buffer[KX_MEMORY_LAYOUT_SIZE];
            GetKxMemoryLayout(handle, buffer, sizeof buffer);
            GetKxSerialNr(handle);
            CloseAllKxDevices();
        },
        [&] {
            if (failing::Failed() && error != 0) {
                EXPECT_EQ(error, KXLIB_ERR_OUT_OF_MEMORY);
            }
            CloseAllKxDevices();
        });
    EXPECT_GT(allocations, 0);
    EXPECT_EQ(error, 0u);
    unsetenv("KXLIB_COM1");
}

}  // namespace
