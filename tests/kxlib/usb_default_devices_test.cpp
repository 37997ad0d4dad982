// The default device set of the simulated driver.
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kxlib/KxUsbLink.h"
#include "kxlib/UsbLibFixture.h"
#include "kxlib/platform/KxNamedMutex.h"
#include "sim/DemoBox.h"
#include "sim/SimUsbDefaultDevices.h"

namespace {

// Reads the name of the Flash 1 program of an open direct device.
std::string ProgramName(KxDeviceHandle handle) {
    const KxVendorRequest request = MakeKxVendorRequest(0xFA, 0, 0);
    uint8_t reply[81] = {};
    uint32_t bytes = 0;
    if (KxUsbIoctl(handle->usbHandle, nullptr, KX_IOCTL_VENDOR_IN, request.data(), 18, reply, 81, &bytes) != 0) {
        return "request failed";
    }
    return std::string(reinterpret_cast<const char*>(reply + 1), strnlen(reinterpret_cast<const char*>(reply + 1), 80));
}

class UsbDefaultDevicesTest : public UsbLibTest {
protected:
    void SetUp() override {
        // Device locks of this test alone: the default devices have fixed
        // serial numbers, and other programs on the machine (the demo, other
        // tests) may open them meanwhile.
        KxNamedMutexSetScope(("default-devices-test-" + std::to_string(getpid()) + "/").c_str());
        boxes = kxsim::AddDefaultSimUsbDevices(driver);
    }
    void TearDown() override {
        UsbLibTest::TearDown();
        KxNamedMutexSetScope("");
    }

    kxsim::SimUsbDefaultBoxes boxes;
};

TEST_F(UsbDefaultDevicesTest, InterfacesOpenAndShowTheirStoredProgram) {
    StartAndList();
    ASSERT_EQ(GetKxUsbDeviceCount(), 5u);
    KxDeviceHandle direct = GetKxUsbDeviceHandle(0);
    ASSERT_EQ(OpenKxUsbDevice(direct), 0u);
    EXPECT_STREQ(GetKxSerialNumberText(direct), "12AB34CD");  // the identification agrees with the listing
    EXPECT_EQ(ProgramName(direct), kxsim::kDemoProgramName);

    const kxsim::MemoryLayout layout = boxes.interface->Layout();
    EXPECT_LT(layout.flash1End, 0xC0000u);
    EXPECT_LT(layout.flash2End, 0xC0000u);
    EXPECT_LT(layout.ramEnd, 0xC0000u);

    // The radio interfaces go through the link, which is a device of its own.
    EXPECT_EQ(OpenKxUsbDevice(GetKxUsbDeviceHandle(3)), 0u);
    EXPECT_EQ(OpenKxUsbDevice(GetKxUsbDeviceHandle(4)), KXLIB_ERR_USB_DEVICE_IS_IN_USE);
    EXPECT_EQ(OpenKxUsbDevice(GetKxUsbDeviceHandle(1)), 0u);
    EXPECT_EQ(boxes.radio3->Program(kxsim::kFlash1).NameText(), kxsim::kDemoProgramName);
    EXPECT_EQ(CloseAllKxDevices(), 0u);
}

}  // namespace
