// A test fixture that binds a simulated USB driver (with the devices the test
// adds) and initialises the library; the library is closed at the end.
#pragma once

#include <gtest/gtest.h>

#include "kxlib/KxLib.h"
#include "kxlib/KxLibState.h"
#include "kxlib/UsbTestDevices.h"
#include "sim/SimUsbDriver.h"

class UsbLibTest : public ::testing::Test {
protected:
    void TearDown() override {
        CloseKxLib();
        KxSetUsbDriver(nullptr);
    }

    // Binds the driver and initialises the library.
    void Start() {
        ASSERT_EQ(KxSetUsbDriver(driver.Ops()), 0u);
        ASSERT_EQ(InitKxLib(), 0u);
    }

    // Binds, initialises and lists; the listing must succeed.
    void StartAndList() {
        Start();
        ASSERT_EQ(InitKxUsbDeviceList(), 0u);
    }

    static KxDeviceSlot& Slot(uint32_t index) { return KxState().usbSlots[index]; }

    // A slot after a failed open or a close: nothing of the device held, and
    // the driver has only `otherHandles` handles of other opens.
    void ExpectNothingHeld(const KxDeviceSlot& slot, uint32_t otherHandles = 0) {
        EXPECT_EQ(slot.openBusy, 0u);
        EXPECT_EQ(slot.opened, 0u);
        EXPECT_EQ(slot.linkKind, 0u);
        EXPECT_EQ(slot.usbHandle, nullptr);
        EXPECT_EQ(slot.writePipe, nullptr);
        EXPECT_EQ(slot.readPipe, nullptr);
        EXPECT_EQ(slot.instanceMutex, nullptr);
        EXPECT_EQ(slot.readOverlapped.eventFd, 0);
        EXPECT_EQ(driver.OpenHandleCount(), otherHandles);
    }

    kxsim::SimUsbDriver driver;
};
