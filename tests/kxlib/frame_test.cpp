// The library frame: start and shutdown, handle validation, the USB slot
// handles, the accessors and closing devices.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "FrameTestSupport.h"
#include "WatchedCall.h"
#include "kxlib/platform/KxSystemUsb.h"

namespace {

using namespace frame_test;

using FrameTest = KxLibTest;

TEST_F(FrameTest, InitCloseAndInitAgain) {
    // The version is answered without initialisation.
    EXPECT_EQ(GetKxLibVersion(), 317u);
    EXPECT_EQ(IsKxLibInit(), KXLIB_ERR_LIB_IS_NOT_INITIALIZED);
    // Closing a library that was never started is reported, not ignored.
    EXPECT_EQ(CloseKxLib(), KXLIB_ERR_LIB_IS_NOT_INITIALIZED);
    EXPECT_EQ(CloseAllKxDevices(), KXLIB_ERR_LIB_IS_NOT_INITIALIZED);

    ASSERT_EQ(InitWithFakeDriver(), 0u);
    EXPECT_EQ(IsKxLibInit(), KXLIB_ERR_LIB_IS_INITIALIZED);
    // With the fake driver bound, USB is available and the USB slots get the driver's cancel
    // function; 79 is the highest index GetKxUsbDeviceHandle accepts.
    EXPECT_EQ(KxState().usbAvailable, 1u);
    EXPECT_EQ(KxState().usbDriver, fake.Ops());
    EXPECT_EQ(KxState().usbSlots[79].cancelIo, fake.Ops()->cancel);

    // Marks slot 4 as a listed device, so its self pointer shows whether later calls wipe the
    // table.
    KxDeviceSlot& listed = ListUsbSlot(4, KX_TAVO_IF_USB);
    EXPECT_EQ(InitKxLib(), KXLIB_ERR_LIB_IS_INITIALIZED);
    EXPECT_EQ(listed.self, &listed) << "a second InitKxLib must change nothing";

    EXPECT_EQ(CloseKxLib(), 0u);
    EXPECT_EQ(IsKxLibInit(), KXLIB_ERR_LIB_IS_NOT_INITIALIZED);
    // After CloseKxLib the listed slot is no longer handed out.
    EXPECT_EQ(GetKxUsbDeviceHandle(4), nullptr);

    EXPECT_EQ(InitWithFakeDriver(), 0u);
    // The slot storage outlives the shutdown, as the reference is still usable, but a new
    // InitKxLib empties it.
    EXPECT_EQ(listed.self, nullptr) << "InitKxLib starts with empty slots";
    EXPECT_EQ(IsKxLibInit(), KXLIB_ERR_LIB_IS_INITIALIZED);
}

// CloseKxLib forgets the table KxSetUsbDriver chose: its owner may free it
// then, and a later InitKxLib must not bind what is gone.
TEST_F(FrameTest, CloseForgetsTheChosenDriver) {
    // Held in a unique_ptr so the table is really freed after the close.
    auto owned = std::make_unique<FakeUsbDriver>();
    ASSERT_EQ(KxSetUsbDriver(owned->Ops()), 0u);
    ASSERT_EQ(InitKxLib(), 0u);
    ASSERT_EQ(CloseKxLib(), 0u);
    owned.reset();

    // "none" rules out the system driver, so only a stale chosen table could still bring USB.
    setenv("KXLIB_USB_DRIVER", "none", 1);  // no driver but the chosen one could come
    EXPECT_EQ(InitKxLib(), KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS);
    EXPECT_EQ(KxState().usbDriver, nullptr);
    // Without a driver the device list cannot be built and the count stays 0.
    EXPECT_EQ(InitKxUsbDeviceList(), KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED);
    EXPECT_EQ(GetKxUsbDeviceCount(), 0u);
}

TEST_F(FrameTest, WithoutUsbDriverTheLibraryServesComOnly) {
    // The missing driver is reported, yet the library is initialised for COM use.
    EXPECT_EQ(InitKxLib(), KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS);
    EXPECT_EQ(IsKxLibInit(), KXLIB_ERR_LIB_IS_INITIALIZED);
    EXPECT_EQ(KxState().usbAvailable, 0u);
    // With no driver the slots get no cancel function.
    EXPECT_EQ(KxState().usbSlots[0].cancelIo, nullptr);

    ListUsbSlot(0, KX_TAVO_IF_USB);
    // A listed USB slot is not handed out while USB is unavailable.
    EXPECT_EQ(GetKxUsbDeviceHandle(0), nullptr);

    // A COM slot is addressed and closed as usual.
    KxDeviceSlot& com = KxState().comSlots[0];
    // A slot whose self points to itself counts as in use; the COM table is addressed like the USB
    // one.
    com.self = &com;
    com.linkKind = KX_LINK_COM;
    com.deviceType = KX_TAVO_IF_COM;
    EXPECT_EQ(GetKxDeviceTyp(&com), KX_TAVO_IF_COM);
    EXPECT_EQ(CloseAllKxDevices(), 0u);
    // CloseAllKxDevices covers COM slots too, clearing their link kind.
    EXPECT_EQ(com.linkKind, 0u);
    EXPECT_EQ(CloseKxLib(), 0u);
}

TEST_F(FrameTest, UsbDriverCanBeChosenOnlyWhileNotInitialised) {
    ASSERT_EQ(InitWithFakeDriver(), 0u);
    FakeUsbDriver other;
    // Refused while initialised; the bound driver stays the fake one.
    EXPECT_EQ(KxSetUsbDriver(other.Ops()), KXLIB_ERR_LIB_IS_INITIALIZED);
    EXPECT_EQ(KxState().usbDriver, fake.Ops());
    ASSERT_EQ(CloseKxLib(), 0u);
    EXPECT_EQ(KxSetUsbDriver(other.Ops()), 0u);
    EXPECT_EQ(InitKxLib(), 0u);
    EXPECT_EQ(KxState().usbDriver, other.Ops());
}

TEST_F(FrameTest, ChosenDriverComesBeforeTheEnvironment) {
    setenv("KXLIB_USB_DRIVER", "sim", 1);
    EXPECT_EQ(InitWithFakeDriver(), 0u);
    EXPECT_EQ(KxState().usbDriver, fake.Ops());
    // No module was loaded for the "sim" in the environment, because a table had been chosen.
    EXPECT_EQ(KxState().driverModule, nullptr);
    ASSERT_EQ(CloseKxLib(), 0u);

    // "none" brings no driver.
    KxSetUsbDriver(nullptr);
    setenv("KXLIB_USB_DRIVER", "none", 1);
    EXPECT_EQ(InitKxLib(), KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS);
    EXPECT_EQ(KxState().usbDriver, nullptr);
}

// Without a chosen table, real devices go through the system's driver
// (libusb; none on Windows) unless the variable asks for the simulated
// driver or for none.
TEST_F(FrameTest, EnvironmentChoosesTheSystemDriverUnlessItSaysNone) {
    struct Case {
        const char* value;  // null: unset
        bool system;
    };
    // Depends on the build: on a platform without a system driver every case expects no driver.
    const bool systemHasOne = KxSystemUsbDriver() != nullptr;
    for (const Case& c : {Case{nullptr, true}, Case{"libusb", true}, Case{"", true}, Case{"none", false}}) {
        if (c.value == nullptr) {
            unsetenv("KXLIB_USB_DRIVER");
        } else {
            setenv("KXLIB_USB_DRIVER", c.value, 1);
        }
        // A driver is bound only when the variable allows the system one (unset, "libusb" or
        // empty) and the platform has one.
        const bool bound = c.system && systemHasOne;
        EXPECT_EQ(InitKxLib(), bound ? 0u : KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS) << (c.value ? c.value : "unset");
        EXPECT_EQ(KxState().usbDriver, bound ? KxSystemUsbDriver() : nullptr) << (c.value ? c.value : "unset");
        // Each case closes the library so the next InitKxLib chooses again.
        ASSERT_EQ(CloseKxLib(), 0u);
    }
}

TEST_F(FrameTest, ConcurrentInitInitialisesOnce) {
    constexpr int kThreads = 8;
    // 20 rounds of 8 threads make a lost race more likely to show.
    for (int round = 0; round < 20; ++round) {
        // Chosen again each round because CloseKxLib forgets the chosen table.
        KxSetUsbDriver(fake.Ops());
        std::atomic<int> ready{0};
        std::atomic<int> successes{0};
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&] {
                // Each thread counts itself in and spins until all eight are there, so the
                // InitKxLib calls start as close together as possible.
                ready.fetch_add(1);
                while (ready.load() < kThreads) std::this_thread::yield();
                const uint32_t result = InitKxLib();
                if (result == 0) {
                    // Exactly one call across the threads may return 0; every other must return
                    // KXLIB_ERR_LIB_IS_INITIALIZED.
                    successes.fetch_add(1);
                } else if (result != KXLIB_ERR_LIB_IS_INITIALIZED) {
                    wrong.fetch_add(1);
                }
                // Whoever returns finds the library ready.
                if (IsKxLibInit() != KXLIB_ERR_LIB_IS_INITIALIZED) wrong.fetch_add(1);
            });
        }
        for (auto& thread : threads) thread.join();
        ASSERT_EQ(successes.load(), 1) << "round " << round;
        ASSERT_EQ(wrong.load(), 0) << "round " << round;
        ASSERT_EQ(CloseKxLib(), 0u);
    }
}

// A caller that finds initBusy taken but the library not initialised waits;
// when a shutdown hands initBusy back meanwhile, the waiter initialises
// instead of waiting for ever.
TEST_F(FrameTest, WaitingInitTakesOverWhenShutdownReleasesInitBusy) {
    KxSetUsbDriver(fake.Ops());
    // Sets initBusy as if another caller were inside InitKxLib, while the library is not
    // initialised.
    std::atomic_ref<uint32_t>(KxState().initBusy).store(1);
    WatchedCall<uint32_t> waiter([] { return InitKxLib(); });
    ASSERT_TRUE(waiter.WaitUntilAsleepOrReturned());
    // The waiter must still be waiting while initBusy is set.
    EXPECT_FALSE(waiter.Returned()) << "returned while initBusy was taken";
    // Marks the point just before the release, so ReturnedBeforeRelease can tell whether the
    // waiter came back too early.
    waiter.Releasing();
    // Clearing initBusy without initialising plays the shutdown that hands it back; the waiter
    // must then initialise itself and return 0.
    std::atomic_ref<uint32_t>(KxState().initBusy).store(0);
    EXPECT_EQ(waiter.Get(), 0u);
    EXPECT_FALSE(waiter.ReturnedBeforeRelease());
    EXPECT_EQ(IsKxLibInit(), KXLIB_ERR_LIB_IS_INITIALIZED);
}

// Public operations wait for the library lock that another thread holds:
// each returns only after that thread has let the lock go.
TEST_F(FrameTest, PublicOperationsRunUnderTheLibraryLock) {
    ASSERT_EQ(InitWithFakeDriver(), 0u);
    ListUsbSlot(0, KX_TAVO_IF_USB);
    // Another thread holds the library lock throughout the loop below.
    LockHeldElsewhere<KxLibraryLock> held;
    const struct {
        const char* what;
        uint32_t (*call)();
        uint32_t result;
    } cases[] = {
        {"GetKxUsbDeviceHandle", [] { return GetKxUsbDeviceHandle(0) != nullptr ? 0u : 1u; }, 0},
        {"GetKxDeviceTyp", [] { return GetKxDeviceTyp(GetKxUsbDeviceHandle(0)); }, KX_TAVO_IF_USB},
        {"CloseAllKxDevices", [] { return CloseAllKxDevices(); }, 0},
    };
    std::vector<std::unique_ptr<WatchedCall<uint32_t>>> calls;
    for (const auto& c : cases) {
        // Each call is started and must be found waiting, not finished, while the lock is held.
        calls.push_back(std::make_unique<WatchedCall<uint32_t>>(c.call));
        ASSERT_TRUE(calls.back()->WaitUntilAsleepOrReturned()) << c.what;
        EXPECT_FALSE(calls.back()->Returned()) << c.what << " returned while the lock was held";
    }
    // All calls are marked before the lock goes; each must then finish with its normal result and
    // not before the release.
    for (auto& call : calls) call->Releasing();
    held.Release();
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i]->Get(), cases[i].result) << cases[i].what;
        EXPECT_FALSE(calls[i]->ReturnedBeforeRelease()) << cases[i].what;
    }
}

// The few readers of single words take no lock: they answer while another
// thread holds the library lock.
TEST_F(FrameTest, WordReadersAnswerWhileTheLibraryLockIsHeld) {
    ASSERT_EQ(InitWithFakeDriver(), 0u);
    LockHeldElsewhere<KxLibraryLock> held;
    // The three single-word readers together; any wrong answer gives 1.
    WatchedCall<uint32_t> call([] {
        return IsKxLibInit() == KXLIB_ERR_LIB_IS_INITIALIZED && GetKxUsbDeviceCount() == 0 &&
                       GetKxLibVersion() == 317u
                   ? 0u
                   : 1u;
    });
    ASSERT_TRUE(call.WaitUntilAsleepOrReturned());
    // Must have returned although the lock is still held.
    EXPECT_TRUE(call.Returned()) << "waited for the library lock";
    call.Releasing();
    held.Release();
    EXPECT_EQ(call.Get(), 0u);
    EXPECT_TRUE(call.ReturnedBeforeRelease());
}

TEST_F(FrameTest, ValidateKxHandle) {
    // A record outside the library's tables whose self pointer points at itself, so only a check
    // of where it lives can reject it.
    KxDeviceSlot foreign{};
    foreign.self = &foreign;
    // Before InitKxLib every handle, even null, gives the not-initialised code.
    EXPECT_EQ(ValidateKxHandle(nullptr), KXLIB_ERR_LIB_IS_NOT_INITIALIZED);
    EXPECT_EQ(ValidateKxHandle(&foreign), KXLIB_ERR_LIB_IS_NOT_INITIALIZED);

    ASSERT_EQ(InitWithFakeDriver(), 0u);
    KxDeviceSlot& usb = ListUsbSlot(7, KX_TAVO_IF_USB);
    KxDeviceSlot& com = KxState().comSlots[3];
    com.self = &com;
    // Slot 8 is not listed in this test, so its self pointer is unset.
    KxDeviceSlot& freeSlot = KxState().usbSlots[8];
    const struct {
        const char* what;
        KxDeviceHandle handle;
        uint32_t expected;
    } cases[] = {
        {"null", nullptr, KXLIB_ERR_UNKNOWN_DEVICE_HANDLE},
        {"foreign record", &foreign, KXLIB_ERR_UNKNOWN_DEVICE_HANDLE},
        {"free slot", &freeSlot, KXLIB_ERR_UNKNOWN_DEVICE_HANDLE},
        {"inside a slot", reinterpret_cast<KxDeviceHandle>(reinterpret_cast<char*>(&usb) + 4),
         KXLIB_ERR_UNKNOWN_DEVICE_HANDLE},
        {"listed USB slot", &usb, 0},
        {"COM slot", &com, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the start address of an in-use slot of either table validates; an address 4 bytes
        // into a listed slot does not.
        EXPECT_EQ(ValidateKxHandle(c.handle), c.expected);
        const uint32_t type = GetKxDeviceTyp(c.handle);
        // GetKxDeviceTyp makes the same check and returns the error code in place of a type, so
        // types and error codes share one return value.
        EXPECT_EQ(type, c.expected == 0 ? c.handle->deviceType : KXLIB_ERR_UNKNOWN_DEVICE_HANDLE);
    }
}

TEST_F(FrameTest, GetKxUsbDeviceHandleUsesTheLowByteOfTheIndex) {
    ASSERT_EQ(InitWithFakeDriver(), 0u);
    KxDeviceSlot& first = ListUsbSlot(0, KX_TAVO_IF_USB);
    // Slot 79 holds a radio data link, so the device kind plays no part in the lookup.
    KxDeviceSlot& last = ListUsbSlot(79, KX_TAVO_RF_DATA_LINK);
    const struct {
        uint32_t index;
        KxDeviceHandle expected;
    } cases[] = {
        {0, &first}, {79, &last}, {80, nullptr}, {255, nullptr}, {256, &first}, {256 + 79, &last}, {1, nullptr},
    };
    // Only the low byte of the index counts: 256 selects slot 0 and 335 slot 79, while 80 to 255
    // give null; 1 gives null because slot 1 is not listed.
    for (const auto& c : cases) EXPECT_EQ(GetKxUsbDeviceHandle(c.index), c.expected) << c.index;
}

TEST_F(FrameTest, AccessorsReadTheSlotOrAnswerNone) {
    // Also answers before InitKxLib.
    EXPECT_EQ(GetKxDeviceTyp(nullptr), KXLIB_ERR_UNKNOWN_DEVICE_HANDLE);  // also before InitKxLib
    ASSERT_EQ(InitWithFakeDriver(), 0u);
    KxDeviceSlot& slot = ListUsbSlot(2, KX_TAVO_IF_USB);
    slot.firmwareVersion = 0x01020304;
    FormatKxFirmwareText(slot.firmwareVersion, slot.firmwareText, sizeof slot.firmwareText);
    // 0xAB12 is printed as eight upper-case hex digits, "0000AB12".
    FormatKxSerialText(0xAB12, slot.serialText[0], sizeof slot.serialText[0]);
    std::strcpy(slot.deviceName, "Tavo Interface");

    EXPECT_EQ(GetKxDeviceTyp(&slot), KX_TAVO_IF_USB);
    EXPECT_STREQ(GetKxFirmwareText(&slot), "1.02.3.04");
    // The serial and name accessors return pointers into the slot itself.
    EXPECT_EQ(GetKxSerialNumberText(&slot), slot.serialText[0]);
    EXPECT_STREQ(GetKxSerialNumberText(&slot), "0000AB12");
    EXPECT_EQ(GetKxFirmware(&slot), 0x01020304u);
    EXPECT_EQ(GetKxDeviceName(&slot), slot.deviceName);

    KxDeviceSlot foreign{};
    // Null and a foreign record each get the unknown-handle code, null text pointers and firmware
    // 0.
    for (KxDeviceHandle bad : {static_cast<KxDeviceHandle>(nullptr), &foreign}) {
        EXPECT_EQ(GetKxDeviceTyp(bad), KXLIB_ERR_UNKNOWN_DEVICE_HANDLE);
        EXPECT_EQ(GetKxSerialNumberText(bad), nullptr);
        EXPECT_EQ(GetKxFirmwareText(bad), nullptr);
        EXPECT_EQ(GetKxFirmware(bad), 0u);
        EXPECT_EQ(GetKxDeviceName(bad), nullptr);
    }
}

TEST(FrameFormats, FirmwareAndSerialTexts) {
    char text[42];
    FormatKxFirmwareText(0xFF0A0B63, text, sizeof text);
    // Trace: 0xFF, 0x0A, 0x0B, 0x63 give 255, 10, 11 and 99; values already two digits long need
    // no padding.
    EXPECT_STREQ(text, "255.10.11.99");
    FormatKxSerialText(0xDEADBEEF, text, sizeof text);
    EXPECT_STREQ(text, "DEADBEEF");
    FormatKxSerialText(0, text, sizeof text);
    EXPECT_STREQ(text, "00000000");
    char small[4];
    // With a 4-byte buffer only three digits fit before the terminator.
    FormatKxSerialText(0x12345678, small, sizeof small);  // truncated, still terminated
    EXPECT_STREQ(small, "123");
}

TEST_F(FrameTest, CloseAllWithNothingOpenSucceeds) {
    ASSERT_EQ(InitWithFakeDriver(), 0u);
    EXPECT_EQ(CloseAllKxDevices(), 0u);
    ListUsbSlot(3, KX_TAVO_IF_USB);  // listed, not open
    // A listed slot that is not open is skipped: no driver request is made.
    EXPECT_EQ(CloseAllKxDevices(), 0u);
    EXPECT_TRUE(fake.requests.empty());
}

TEST_F(FrameTest, ClosingAClosedDeviceKeepsItsData) {
    ASSERT_EQ(InitWithFakeDriver(), 0u);
    KxDeviceSlot& slot = ListUsbSlot(5, KX_TAVO_IF_USB);
    std::strcpy(slot.serialText[0], "00000042");
    // A listed slot that was never opened gives KXLIB_ERR_PORT_NUMBER_IS_NULL and keeps its
    // listing and texts, so it is still handed out.
    EXPECT_EQ(CloseKxDevice(&slot), KXLIB_ERR_PORT_NUMBER_IS_NULL);
    EXPECT_EQ(slot.self, &slot);
    EXPECT_EQ(slot.deviceType, KX_TAVO_IF_USB);
    EXPECT_STREQ(slot.serialText[0], "00000042");
    EXPECT_EQ(GetKxUsbDeviceHandle(5), &slot);
}

TEST_F(FrameTest, CloseComSlotAndUnknownLinkKind) {
    ASSERT_EQ(InitWithFakeDriver(), 0u);
    KxDeviceSlot& com = KxState().comSlots[1];
    com.self = &com;
    com.linkKind = KX_LINK_COM;
    com.opened = 1;
    com.connected = 1;
    // Closing a COM slot clears its link kind and the opened and connected flags.
    EXPECT_EQ(CloseKxDevice(&com), 0u);
    EXPECT_EQ(com.linkKind, 0u);
    EXPECT_EQ(com.opened, 0u);
    EXPECT_EQ(com.connected, 0u);

    com.linkKind = 7;
    com.openBusy = 1;
    // An unknown link kind is reported as KXLIB_ERR_WRONG_PORT, yet the slot is still reset.
    EXPECT_EQ(CloseKxDevice(&com), KXLIB_ERR_WRONG_PORT);
    EXPECT_EQ(com.linkKind, 0u);
    EXPECT_EQ(com.openBusy, 0u);
}

TEST_F(FrameTest, CloseUsbDeviceReleasesEverythingInOrder) {
    ASSERT_EQ(InitWithFakeDriver(), 0u);
    const std::string name = UniqueMutexName("close_order");
    // Opens slot 6 through the fake driver with its own named mutex; the unique name keeps tests
    // from sharing a mutex.
    KxDeviceSlot& slot = OpenUsbSlot(6, name);
    std::strcpy(slot.deviceName, "Tavo Interface");

    EXPECT_EQ(CloseKxDevice(&slot), 0u);

    // Three requests in order: unbind on handle 2 without overlapped I/O, unbind on handle 3 with
    // the slot's readOverlapped, then unconfigure on handle 1.
    ASSERT_EQ(fake.requests.size(), 3u);
    EXPECT_EQ(fake.requests[0].code, KX_IOCTL_UNBIND_PIPE);
    EXPECT_EQ(fake.requests[0].handle, FakeHandle(2));
    EXPECT_EQ(fake.requests[0].overlapped, nullptr);
    EXPECT_EQ(fake.requests[1].code, KX_IOCTL_UNBIND_PIPE);
    EXPECT_EQ(fake.requests[1].handle, FakeHandle(3));
    EXPECT_EQ(fake.requests[1].overlapped, &slot.readOverlapped);
    EXPECT_EQ(fake.requests[2].code, KX_IOCTL_UNCONFIGURE);
    EXPECT_EQ(fake.requests[2].handle, FakeHandle(1));
    // Handles are closed in the same order: the two pipe handles, then the device handle.
    EXPECT_EQ(fake.closed, (std::vector<KxUsbHandle>{FakeHandle(2), FakeHandle(3), FakeHandle(1)}));

    // Every handle, flag and the mutex are cleared, but self and deviceName stay, so the slot
    // remains listed.
    EXPECT_EQ(slot.usbHandle, nullptr);
    EXPECT_EQ(slot.writePipe, nullptr);
    EXPECT_EQ(slot.readPipe, nullptr);
    EXPECT_EQ(slot.readOverlapped.eventFd, 0);
    EXPECT_EQ(slot.instanceMutex, nullptr);
    EXPECT_EQ(slot.writePipeBound, 0u);
    EXPECT_EQ(slot.readPipeBound, 0u);
    EXPECT_EQ(slot.configured, 0u);
    EXPECT_EQ(slot.linkKind, 0u);
    EXPECT_EQ(slot.opened, 0u);
    EXPECT_EQ(slot.openBusy, 0u);
    EXPECT_EQ(slot.self, &slot);
    EXPECT_STREQ(slot.deviceName, "Tavo Interface");

    // The named mutex is free again for the next open.
    uint32_t error = 0;
    // Creating a mutex of the same name must succeed after the close.
    KxNamedMutex* again = KxNamedMutexCreate(name.c_str(), &error);
    ASSERT_NE(again, nullptr) << error;
    KxNamedMutexClose(again);
}

TEST_F(FrameTest, CloseOfAnUnpluggedUsbDeviceSucceeds) {
    ASSERT_EQ(InitWithFakeDriver(), 0u);
    // DEVICE_NOT_PRESENT from the driver, as for a device that was pulled out, does not fail the
    // close.
    fake.answers[KX_IOCTL_UNBIND_PIPE].result = KXLIB_ERR_DEVICE_NOT_PRESENT;
    fake.answers[KX_IOCTL_UNCONFIGURE].result = KXLIB_ERR_DEVICE_NOT_PRESENT;
    KxDeviceSlot& slot = OpenUsbSlot(0, UniqueMutexName("unplugged"));
    EXPECT_EQ(CloseKxDevice(&slot), 0u);
    // All three requests are still sent and all three handles closed.
    EXPECT_EQ(fake.requests.size(), 3u);
    EXPECT_EQ(slot.connected, 0u);
    EXPECT_EQ(slot.instanceMutex, nullptr);
    EXPECT_EQ(fake.closed.size(), 3u);
}

// A driver that refuses a request still gets its handles back, and the
// device's mutex is freed, so the device can be opened again; the refusal
// is the result.
TEST_F(FrameTest, RefusedUnbindStillReleasesHandlesAndMutex) {
    ASSERT_EQ(InitWithFakeDriver(), 0u);
    fake.answers[KX_IOCTL_UNBIND_PIPE].result = KXLIB_ERR_PENDING_REQUESTS;
    const std::string name = UniqueMutexName("refused");
    KxDeviceSlot& slot = OpenUsbSlot(1, name);
    EXPECT_EQ(CloseKxDevice(&slot), KXLIB_ERR_PENDING_REQUESTS);
    // The first refusal stops the request sequence, but every handle is still closed and the mutex
    // freed.
    ASSERT_EQ(fake.requests.size(), 1u) << "no request after the first refusal";
    EXPECT_EQ(fake.closed.size(), 3u);
    EXPECT_EQ(slot.instanceMutex, nullptr);
    EXPECT_EQ(slot.linkKind, 0u);
    uint32_t error = 0;
    KxNamedMutex* again = KxNamedMutexCreate(name.c_str(), &error);
    ASSERT_NE(again, nullptr) << error;
    KxNamedMutexClose(again);
}

TEST_F(FrameTest, HandleCloseFailures) {
    const struct {
        uint32_t closeResult;
        uint32_t expected;
    } cases[] = {
        {KX_SYSERR_INVALID_HANDLE, 0},
        {KX_SYSERR_GEN_FAILURE, KXLIB_ERR_CLOSE_DEVICE},
    };
    ASSERT_EQ(InitWithFakeDriver(), 0u);
    // KX_SYSERR_INVALID_HANDLE from a handle close is ignored, while KX_SYSERR_GEN_FAILURE becomes
    // KXLIB_ERR_CLOSE_DEVICE; either way the handle and mutex are cleared.
    for (const auto& c : cases) {
        fake.closeResult = c.closeResult;
        // Slot 2 is opened afresh for each case with a new mutex name.
        KxDeviceSlot& slot = OpenUsbSlot(2, UniqueMutexName("close_fail"));
        EXPECT_EQ(CloseKxDevice(&slot), c.expected) << c.closeResult;
        EXPECT_EQ(slot.usbHandle, nullptr);
        EXPECT_EQ(slot.instanceMutex, nullptr);
    }
}

TEST_F(FrameTest, MutexThatCannotBeReleasedStaysInTheSlot) {
    ASSERT_EQ(InitWithFakeDriver(), 0u);
    KxDeviceSlot& slot = OpenUsbSlot(3, UniqueMutexName("not_owner"));
    KxNamedMutex* mutex = slot.instanceMutex;
    // Releasing the mutex here makes the close's own release fail.
    ASSERT_EQ(KxNamedMutexRelease(mutex), 0u);  // no longer owned
    EXPECT_EQ(CloseKxDevice(&slot), KXLIB_ERR_USB_MUT1);
    // The mutex that could not be released is kept in the slot, while the link kind is still
    // cleared.
    EXPECT_EQ(slot.instanceMutex, mutex);
    EXPECT_EQ(slot.linkKind, 0u);
    EXPECT_EQ(KxNamedMutexClose(mutex), 0u);
    // The test closes the kept mutex itself and clears the field so it is not closed twice.
    slot.instanceMutex = nullptr;
}

TEST_F(FrameTest, CloseKxLibStaysInitialisedWhileADeviceCannotBeClosed) {
    ASSERT_EQ(InitWithFakeDriver(), 0u);
    fake.closeResult = KX_SYSERR_GEN_FAILURE;
    OpenUsbSlot(4, UniqueMutexName("lib_close"));
    // A device that cannot be closed stops the shutdown: the library stays initialised, and a
    // later CloseKxLib can finish it.
    EXPECT_EQ(CloseKxLib(), KXLIB_ERR_CLOSE_DEVICE);
    EXPECT_EQ(IsKxLibInit(), KXLIB_ERR_LIB_IS_INITIALIZED);
    fake.closeResult = 0;
    EXPECT_EQ(CloseKxLib(), 0u);
    EXPECT_EQ(IsKxLibInit(), KXLIB_ERR_LIB_IS_NOT_INITIALIZED);
}

TEST_F(FrameTest, CloseAllReportsTheLastFailureAndClosesEverySlot) {
    ASSERT_EQ(InitWithFakeDriver(), 0u);
    KxDeviceSlot& a = OpenUsbSlot(10, UniqueMutexName("all_a"));
    KxDeviceSlot& b = OpenUsbSlot(11, UniqueMutexName("all_b"));
    KxNamedMutexRelease(b.instanceMutex);  // b's release will fail: USB_MUT1
    KxNamedMutex* stuck = b.instanceMutex;
    KxDeviceSlot& com = KxState().comSlots[0];
    com.self = &com;
    com.linkKind = 9;  // unknown link kind: WRONG_PORT, closed last
    // Both b and the COM slot fail; the result is the last failure, KXLIB_ERR_WRONG_PORT from the
    // COM slot, and every slot is still closed.
    EXPECT_EQ(CloseAllKxDevices(), KXLIB_ERR_WRONG_PORT);
    EXPECT_EQ(a.linkKind, 0u);
    EXPECT_EQ(b.linkKind, 0u);
    EXPECT_EQ(com.linkKind, 0u);
    KxNamedMutexClose(stuck);
    b.instanceMutex = nullptr;
}

TEST_F(FrameTest, CloseKxLibDestroysTheDeviceSetThroughTheDriver) {
    const struct {
        uint32_t destroyResult;
        uint32_t expected;
    } cases[] = {{0, 0}, {KX_SYSERR_GEN_FAILURE, KXLIB_ERR_DESTROY_DEVICE_LIST}};
    for (const auto& c : cases) {
        fake.destroyedSets = 0;
        fake.destroyResult = c.destroyResult;
        ASSERT_EQ(InitWithFakeDriver(), 0u);
        // Gives the library a device set for the driver to destroy.
        KxState().deviceInfoSet = reinterpret_cast<KxUsbDeviceSetHandle>(0x77);
        EXPECT_EQ(CloseKxLib(), c.expected);
        // Destroyed through the driver exactly once per shutdown, whether or not that fails.
        EXPECT_EQ(fake.destroyedSets, 1);
        EXPECT_EQ(IsKxLibInit(), KXLIB_ERR_LIB_IS_NOT_INITIALIZED) << "the shutdown goes on";
        // Unlike a failed device close, a failed destroy does not keep the library initialised,
        // and the driver is forgotten as well.
        EXPECT_EQ(KxState().usbDriver, nullptr);
    }
}

TEST_F(FrameTest, CloseKxLibFreesEachInterfaceDetailOnce) {
    ASSERT_EQ(InitWithFakeDriver(), 0u);
    // A link's detail block, shared by the interface reached through it.
    auto* detail = static_cast<KxUsbInterfaceDetail*>(std::calloc(1, 32));
    KxDeviceSlot& link = ListUsbSlot(0, KX_TAVO_RF_DATA_LINK);
    KxDeviceSlot& remote = ListUsbSlot(1, KX_TAVO_IF_OVER_RF);
    // Both slots point at the same zeroed block.
    link.interfaceDetail = detail;
    remote.interfaceDetail = detail;
    EXPECT_EQ(CloseKxLib(), 0u);  // the sanitizer build catches a double free or a leak
    // Both slots lose the pointer after the single free.
    EXPECT_EQ(link.interfaceDetail, nullptr);
    EXPECT_EQ(remote.interfaceDetail, nullptr);
}

}  // namespace
