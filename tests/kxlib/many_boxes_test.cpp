// Many boxes in one process: commands to different boxes run side by side,
// commands to one box (or to boxes behind one VU Vede Vazi) take turns, and
// nothing closes or rewrites a slot under a running command.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "CommandFixture.h"
#include "GatedUsbDriver.h"
#include "LinksHere.h"
#include "WatchedCall.h"
#include "kxlib/KxBoxLock.h"
#include "kxlib/KxLib.h"
#include "kxlib/KxLibState.h"
#include "kxlib/platform/KxSleep.h"
#include "sim/DemoBox.h"
#include "sim/SimUsbDriver.h"
#include "sim/VirtualRadioLink.h"

namespace many_test {
namespace {

using cmdtest::HexText;
using cmdtest::ProcessSerial;
using cmdtest::UsbDeviceOf;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t kFlash2Start = 0x50000;

void NoPause(uint32_t) {}

std::shared_ptr<kxsim::VirtualBox> BoxWithSerial(uint32_t serial) {
    kxsim::BoxIdentity identity = kxsim::DemoIdentity();
    identity.serialNumbers[0] = serial;
    return kxsim::MakeDemoBox(identity);
}

Bytes Image(size_t size, uint8_t seed) {
    Bytes image(size);
    for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(seed + i * 7);
    return image;
}

uint32_t Download(KxDeviceHandle handle, const Bytes& image, const char* name, KxProgressFn progress = nullptr,
                  void* context = nullptr) {
    return DownloadKxProgramEx(handle, KX_MEM_FLASH2, image.data(), static_cast<uint32_t>(image.size()),
                               KX_DOWNLOAD_STORE, name, static_cast<uint32_t>(std::strlen(name)), progress, context);
}

uint32_t ReadMemory(KxDeviceHandle handle) {
    uint8_t data[KX_MEMORY_DATA_SIZE] = {};
    return GetKxMemoryData(handle, data, sizeof data, kFlash2Start);
}

// Every request `second` sent to `path` came after the last one `first` sent there.
bool TookTurns(const std::vector<GatedUsbDriver::Request>& requests, const std::string& path, std::thread::id first,
               std::thread::id second) {
    bool secondStarted = false;
    for (const auto& request : requests) {
        if (request.path != path) continue;
        if (request.thread == second) secondStarted = true;
        if (request.thread == first && secondStarted) return false;
    }
    return true;
}

// A call running on a thread of its own, and that thread's id.
struct Running {
    std::future<uint32_t> result;
    std::thread::id thread;
};

Running Start(std::function<uint32_t()> call) {
    auto started = std::make_shared<std::promise<std::thread::id>>();
    std::future<std::thread::id> id = started->get_future();
    auto result = std::async(std::launch::async, [started, call] {
        started->set_value(std::this_thread::get_id());
        return call();
    });
    const std::thread::id thread = id.get();
    return {std::move(result), thread};
}

// Two boxes directly on USB, a VU Vede Vazi with a box on sub-channel 3, and a
// box on COM1.
class ManyBoxesTest : public ::testing::Test {
protected:
    void SetUp() override {
        KX_SKIP_WITHOUT_BOX_LINE();
        KxSetSleepHook(NoPause);
        boxA = BoxWithSerial(ProcessSerial(0));
        boxB = BoxWithSerial(ProcessSerial(1));
        boxR = BoxWithSerial(0x00C0FFEE);
        boxS = BoxWithSerial(0x00BEEF00);
        kxsim::BoxIdentity linkIdentity = kxsim::RadioLinkIdentity();
        linkIdentity.serialNumbers[0] = ProcessSerial(2);
        link = std::make_shared<kxsim::VirtualRadioLink>(linkIdentity);
        link->Attach(3, boxR);
        pathA = driver.DevicePath(driver.AddDevice(UsbDeviceOf(boxA->Identity(), boxA)));
        driver.AddDevice(UsbDeviceOf(boxB->Identity(), boxB));
        pathL = driver.DevicePath(driver.AddDevice(UsbDeviceOf(linkIdentity, link)));
        pty = std::make_unique<testsys::BoxLine>(boxS);
        setenv("KXLIB_COM1", pty->SlavePath().c_str(), 1);
        StartLibrary();
    }

    void TearDown() override {
        gate.Open();
        CloseKxLib();
        KxSetUsbDriver(nullptr);
        KxSetSleepHook(nullptr);
        unsetenv("KXLIB_COM1");
        unsetenv("KXLIB_COM2");
    }

    void StartLibrary() {
        CloseKxLib();
        ASSERT_EQ(KxSetUsbDriver(gate.Ops()), 0u);
        ASSERT_EQ(InitKxLib(), 0u);
        ASSERT_EQ(InitKxUsbDeviceList(), 0u);
        a = GetKxUsbDeviceHandle(0);
        b = GetKxUsbDeviceHandle(1);
        r = GetKxUsbDeviceHandle(3);
        ASSERT_EQ(GetKxDeviceTyp(r), KX_TAVO_IF_OVER_RF);
        for (KxDeviceHandle handle : {a, b, r}) ASSERT_EQ(OpenKxUsbDevice(handle), 0u);
        uint32_t error = 1;
        s = OpenKxCommDevice(1, KX_TAVO_IF_COM, 5, &error);
        ASSERT_EQ(error, 0u);
    }

    kxsim::SimUsbDriver driver;
    GatedUsbDriver gate{driver.Ops()};
    std::shared_ptr<kxsim::VirtualBox> boxA, boxB, boxR, boxS;
    std::shared_ptr<kxsim::VirtualRadioLink> link;
    std::unique_ptr<testsys::BoxLine> pty;
    std::string pathA, pathL;
    KxDeviceHandle a = nullptr, b = nullptr, r = nullptr, s = nullptr;
};

TEST_F(ManyBoxesTest, OtherBoxesWorkWhileOneWaitsForItsAnswer) {
    gate.Close(pathA);
    auto waiting = std::async(std::launch::async, [this] { return ReadMemory(a); });
    ASSERT_TRUE(gate.WaitUntilHeld());

    // Run elsewhere, so that a call that waits for box A fails the test
    // instead of hanging it.
    auto others = std::async(std::launch::async, [this] {
        std::vector<uint32_t> results;
        for (KxDeviceHandle other : {b, r, s}) {
            results.push_back(ReadMemory(other));
            results.push_back(Download(other, Image(300, 1), "Other"));
        }
        // The slot of the waiting box answers the accessors.
        results.push_back(GetKxDeviceTyp(a));
        results.push_back(GetKxUsbDeviceHandle(0) == a ? 0 : 1);
        return results;
    });
    const bool othersDone = others.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    const bool stillWaiting = waiting.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
    gate.Open();
    EXPECT_TRUE(othersDone) << "a command to another box waited for box A";
    EXPECT_TRUE(stillWaiting);
    EXPECT_EQ(others.get(), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, KX_TAVO_IF_USB, 0}));
    EXPECT_EQ(waiting.get(), 0u);
    EXPECT_EQ(boxB->Program(kxsim::kFlash2).NameText(), "Other");
    EXPECT_EQ(boxS->Program(kxsim::kFlash2).NameText(), "Other");
}

// A command waits until the download running on its box (or, by radio, on
// the same VU Vede Vazi) has ended: their requests never interleave.
TEST_F(ManyBoxesTest, CommandsToOneBoxTakeTurns) {
    struct Case {
        const char* what;
        KxDeviceHandle handle;
        std::string path;
        std::shared_ptr<kxsim::VirtualBox> box;
    };
    for (const Case& c : {Case{"direct", a, pathA, boxA}, Case{"radio", r, pathL, boxR}}) {
        SCOPED_TRACE(c.what);
        const KxDeviceHandle handle = c.handle;
        const Bytes image = Image(1000, 3);
        gate.ClearRequests();
        gate.Close(c.path, 8);  // held in the middle of the download
        Running download = Start([&] { return Download(handle, image, "Turns"); });
        ASSERT_TRUE(gate.WaitUntilHeld());
        frame_test::WatchedCall<uint32_t> read([&] { return ReadMemory(handle); });
        ASSERT_TRUE(read.WaitUntilAsleepOrReturned());
        EXPECT_FALSE(read.Returned()) << "returned while the download ran";
        EXPECT_EQ(gate.HeldCount(), 1u) << "reached the box while the download held it";
        read.Releasing();
        gate.Open();
        EXPECT_EQ(download.result.get(), 0u);
        EXPECT_EQ(read.Get(), 0u);
        EXPECT_FALSE(read.ReturnedBeforeRelease());
        EXPECT_TRUE(TookTurns(gate.Requests(), c.path, download.thread, read.Thread()));
        EXPECT_EQ(c.box->PeekRange(kFlash2Start, image.size()), image);
    }
}

// CloseAllKxDevices, CloseKxLib and the USB listing wait until the download
// has ended: it completes, and only then is the box closed (or, the box being
// open, the listing refused).
TEST_F(ManyBoxesTest, ClosingWaitsForTheRunningDownload) {
    struct Case {
        const char* what;
        uint32_t (*call)();
        uint32_t result;
    };
    const Case cases[] = {
        {"CloseAllKxDevices", CloseAllKxDevices, 0},
        {"CloseKxLib", CloseKxLib, 0},
        {"InitKxUsbDeviceList", InitKxUsbDeviceList, KXLIB_ERR_SOME_DEVICES_ARE_OPEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartLibrary();
        const Bytes image = Image(2000, 5);
        gate.ClearRequests();
        gate.Close(pathA, 8);
        Running download = Start([&] { return Download(a, image, "Whole"); });
        ASSERT_TRUE(gate.WaitUntilHeld());
        frame_test::WatchedCall<uint32_t> close(c.call);
        ASSERT_TRUE(close.WaitUntilAsleepOrReturned());
        EXPECT_FALSE(close.Returned()) << "returned while the download ran";
        EXPECT_EQ(gate.HeldCount(), 1u) << "reached the box while the download held it";
        close.Releasing();
        gate.Open();
        EXPECT_EQ(download.result.get(), 0u);
        EXPECT_EQ(close.Get(), c.result);
        EXPECT_FALSE(close.ReturnedBeforeRelease());
        EXPECT_TRUE(TookTurns(gate.Requests(), pathA, download.thread, close.Thread()));
        EXPECT_EQ(boxA->PeekRange(kFlash2Start, image.size()), image);
        EXPECT_EQ(boxA->Program(kxsim::kFlash2).NameText(), "Whole");
    }
}

// One box closed, the others go on; a box behind the same VU Vede Vazi may
// open once the first is closed.
TEST_F(ManyBoxesTest, ClosingOneBoxLeavesTheOthers) {
    auto second = BoxWithSerial(0x00C0FFE5);
    link->Attach(5, second);
    StartLibrary();
    const KxDeviceHandle r5 = GetKxUsbDeviceHandle(4);
    ASSERT_EQ(GetKxDeviceTyp(r5), KX_TAVO_IF_OVER_RF);
    EXPECT_EQ(OpenKxUsbDevice(r5), KXLIB_ERR_USB_DEVICE_IS_IN_USE);

    EXPECT_EQ(CloseKxSingleDevice(r), 0u);
    EXPECT_EQ(CloseKxSingleDevice(r), KXLIB_ERR_PORT_NUMBER_IS_NULL);
    EXPECT_EQ(ReadMemory(r), KXLIB_ERR_WRONG_PORT);
    EXPECT_EQ(OpenKxUsbDevice(r5), 0u);
    EXPECT_EQ(ReadMemory(r5), 0u);
    for (KxDeviceHandle other : {a, b, s}) EXPECT_EQ(ReadMemory(other), 0u) << GetKxDeviceName(other);
    EXPECT_EQ(CloseKxSingleDevice(s), 0u);
    EXPECT_EQ(ReadMemory(s), KXLIB_ERR_WRONG_PORT);
    KxDeviceSlot foreign{};
    EXPECT_EQ(CloseKxSingleDevice(&foreign), KXLIB_ERR_UNKNOWN_DEVICE_HANDLE);
}

// The progress callback runs while its download holds the box: asking is
// fine, anything that would wait for a box (its own included) is refused.
TEST_F(ManyBoxesTest, ProgressCallbackMayAskButStartsNothing) {
    struct Seen {
        KxDeviceHandle a, b, s;
        std::vector<uint32_t> refusals;
        uint32_t type = 0;
        bool serialText = false;
    } seen{a, b, s, {}, 0, false};
    auto progress = [](void* context, uint32_t done, uint32_t) -> int {
        auto& seen = *static_cast<Seen*>(context);
        if (done != 1) return 0;
        const Seen& t = seen;
        uint32_t error = 0;
        const KxDeviceHandle opened = OpenKxCommDevice(2, KX_TAVO_IF_COM, 5, &error);
        seen.refusals = {ReadMemory(t.a), ReadMemory(t.b), StopKxProgram(t.s), CloseAllKxDevices(),
                         CloseKxLib(), InitKxUsbDeviceList(), UpdateKxUsbDeviceList(nullptr, 0, nullptr),
                         OpenKxUsbDevice(t.b), CloseKxSingleDevice(t.b), error, opened == nullptr ? 0u : 1u};
        seen.type = GetKxDeviceTyp(t.a);
        seen.serialText = GetKxSerialNumberText(t.b) != nullptr;
        return 0;
    };
    const Bytes image = Image(500, 9);
    EXPECT_EQ(Download(a, image, "Asked", progress, &seen), 0u);
    const uint32_t busy = KXLIB_ERR_THREAD_IS_RUNNING;
    EXPECT_EQ(seen.refusals, (std::vector<uint32_t>{busy, busy, busy, busy, busy, busy, busy, busy, busy, busy, 0}));
    EXPECT_EQ(seen.type, KX_TAVO_IF_USB);
    EXPECT_TRUE(seen.serialText);
    EXPECT_EQ(boxA->PeekRange(kFlash2Start, image.size()), image);
    EXPECT_EQ(ReadMemory(b), 0u);  // nothing was left held
}

// Identifying a box on a serial port takes up to 1.4 s when nothing answers;
// other boxes do not wait for it.
TEST_F(ManyBoxesTest, SerialOpenHoldsNoOtherBox) {
    auto slow = BoxWithSerial(0x00051011);
    slow->AddFault(kxsim::BoxCommand::TavoProbe, kxsim::Fault::Delay(700));
    testsys::BoxLine slowPty(slow);
    setenv("KXLIB_COM2", slowPty.SlavePath().c_str(), 1);
    auto open = std::async(std::launch::async, [] {
        uint32_t error = 1;
        KxDeviceHandle handle = OpenKxCommDevice(2, KX_TAVO_IF_COM, 5, &error);
        return std::make_pair(handle, error);
    });
    ASSERT_TRUE(slow->WaitForSerialBytes(14, std::chrono::seconds(30)));
    EXPECT_EQ(ReadMemory(a), 0u);
    EXPECT_EQ(ReadMemory(s), 0u);
    EXPECT_EQ(GetKxDeviceTyp(s), KX_TAVO_IF_COM);
    EXPECT_EQ(open.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    const auto [handle, error] = open.get();
    EXPECT_EQ(error, 0u);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(GetKxDeviceTyp(handle), KX_TAVO_IF_COM);
    EXPECT_STREQ(GetKxSerialNumberText(handle), "00051011");
}

// Four downloads at once, each to its own box, while another thread reads the
// table: every box receives its own image whole.
TEST_F(ManyBoxesTest, DownloadsSideBySideLandWhole) {
    const std::vector<KxDeviceHandle> handles{a, b, r, s};
    const std::vector<std::shared_ptr<kxsim::VirtualBox>> boxes{boxA, boxB, boxR, boxS};
    for (int round = 0; round < 3; ++round) {
        std::vector<Bytes> images;
        for (size_t i = 0; i < handles.size(); ++i) images.push_back(Image(2500 + 300 * i, static_cast<uint8_t>(round * 16 + i)));
        std::atomic<bool> done{false};
        auto reader = std::async(std::launch::async, [&] {
            uint32_t wrong = 0;
            while (!done.load()) {
                for (uint32_t i = 0; i < 4; ++i) {
                    if (GetKxUsbDeviceHandle(i) == nullptr || GetKxDeviceTyp(GetKxUsbDeviceHandle(i)) >= 1000) ++wrong;
                }
                if (GetKxFirmware(s) != 0x013A0003) ++wrong;
            }
            return wrong;
        });
        std::vector<std::future<uint32_t>> downloads;
        for (size_t i = 0; i < handles.size(); ++i) {
            downloads.push_back(std::async(std::launch::async, [&, i] { return Download(handles[i], images[i], "Side"); }));
        }
        for (size_t i = 0; i < handles.size(); ++i) EXPECT_EQ(downloads[i].get(), 0u) << i;
        done.store(true);
        EXPECT_EQ(reader.get(), 0u);
        for (size_t i = 0; i < handles.size(); ++i) {
            EXPECT_EQ(boxes[i]->PeekRange(kFlash2Start, images[i].size()), images[i]) << i;
        }
    }
}

}  // namespace
}  // namespace many_test
