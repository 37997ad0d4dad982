// The library with its libusb driver against boxes on an emulated USB: a
// umockdev testbed whose devices answer from virtual boxes, and the id table
// naming the emulated boxes' id through KXLIB_USB_IDS.
#pragma once

#include <stdlib.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kxlib/KxLib.h"
#include "kxlib/UsbTestDevices.h"
#include "sim/usbfs/UsbfsTestbed.h"

// The id of the emulated boxes (in their device descriptor).
constexpr char kEmulatedBoxIds[] = "4b58:0001";

class UsbfsLibTest : public ::testing::Test {
protected:
    void SetUp() override {
        CloseKxLib();
        KxSetUsbDriver(nullptr);
        setenv("KXLIB_USB_DRIVER", "libusb", 1);
        setenv("KXLIB_USB_IDS", kEmulatedBoxIds, 1);
    }

    void TearDown() override {
        CloseKxLib();
        unsetenv("KXLIB_USB_DRIVER");
        unsetenv("KXLIB_USB_IDS");
    }

    // Initialises the library and lists; both must succeed.
    void StartAndList() {
        ASSERT_EQ(InitKxLib(), 0u);
        ASSERT_EQ(InitKxUsbDeviceList(), 0u);
    }

    // A Tavo Interface with serial numbers of this process.
    size_t AddBox(kxsim::UsbfsPlace place, std::shared_ptr<kxsim::VirtualBox>* box = nullptr, uint32_t n = 0) {
        return testbed.AddDevice(usbtest::BoxDevice("Tavo Interface", usbtest::ProcessSerial(n),
                                                    usbtest::kFirmware158, box),
                                 place);
    }

    kxsim::UsbfsTestbed testbed;
};
