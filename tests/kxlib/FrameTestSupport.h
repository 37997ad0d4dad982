// Helpers of the library's white-box tests: a clean library around each
// test, and slots put into a listed or open state by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <thread>
#include <string>
#include <unistd.h>

#include "FrameFakeUsbDriver.h"
#include "kxlib/KxLibState.h"
#include "kxlib/platform/KxEvent.h"
#include "kxlib/platform/KxNamedMutex.h"

// Kept in their own namespace: every test file of the library area is
// linked into one program.
namespace frame_test {

// A mutex name no other test process uses.
inline std::string UniqueMutexName(const std::string& stem) {
    return "KX_TEST_" + stem + "_" + std::to_string(getpid());
}

// Holds a lock of the library (KxLibraryLock) in
// another thread from construction until Release.
template <typename Lock>
class LockHeldElsewhere {
public:
    LockHeldElsewhere() : holder_([this] {
        Lock lock;
        locked_.set_value();
        release_.get_future().wait();
    }) {
        locked_.get_future().wait();
    }
    ~LockHeldElsewhere() { Release(); }

    void Release() {
        if (!holder_.joinable()) return;
        release_.set_value();
        holder_.join();
    }

private:
    std::promise<void> locked_;
    std::promise<void> release_;
    std::thread holder_;
};

class KxLibTest : public ::testing::Test {
protected:
    void SetUp() override {
        CloseKxLib();
        KxSetUsbDriver(nullptr);
        setenv("KXLIB_USB_DRIVER", "none", 1);  // no driver unless a test binds one
    }

    void TearDown() override {
        CloseKxLib();
        KxSetUsbDriver(nullptr);
    }

    uint32_t InitWithFakeDriver() {
        KxSetUsbDriver(fake.Ops());
        return InitKxLib();
    }

    // A USB slot as a listing leaves it: self set, data filled, nothing open.
    KxDeviceSlot& ListUsbSlot(uint32_t index, uint32_t deviceType) {
        KxDeviceSlot& slot = KxState().usbSlots[index];
        slot.slotIndex = static_cast<uint8_t>(index);
        slot.self = &slot;
        slot.deviceType = deviceType;
        return slot;
    }

    // A USB slot as OpenKxUsbDevice leaves it: pipes bound, configured, its
    // named mutex owned.
    KxDeviceSlot& OpenUsbSlot(uint32_t index, const std::string& mutexName) {
        KxDeviceSlot& slot = ListUsbSlot(index, KX_TAVO_IF_USB);
        slot.linkKind = KX_LINK_USB;
        slot.opened = 1;
        slot.connected = 1;
        slot.openBusy = 1;
        slot.configured = 1;
        slot.usbHandle = FakeHandle(1);
        slot.writePipe = FakeHandle(2);
        slot.readPipe = FakeHandle(3);
        slot.writePipeBound = 1;
        slot.readPipeBound = 1;
        EXPECT_EQ(KxEventCreate(slot.readOverlapped), 0u);
        uint32_t error = 0;
        slot.instanceMutex = KxNamedMutexCreate(mutexName.c_str(), &error);
        EXPECT_NE(slot.instanceMutex, nullptr) << error;
        return slot;
    }

    FakeUsbDriver fake;
};

}  // namespace frame_test
