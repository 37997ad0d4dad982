// Listing real USB devices through libusb: which devices, in which order,
// and what each reports about itself.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/VirtualRadioLink.h"
#include "usbfs/UsbfsFixture.h"

namespace {

std::vector<std::string> ListedLines() {
    std::vector<std::string> lines;
    for (uint32_t i = 0; i < GetKxUsbDeviceCount(); ++i) {
        KxDeviceHandle handle = GetKxUsbDeviceHandle(i);
        lines.push_back(std::to_string(GetKxDeviceTyp(handle)) + "|" + GetKxDeviceName(handle) + "|" +
                        GetKxSerialNumberText(handle) + "|" + GetKxFirmwareText(handle));
    }
    return lines;
}

// A device of another maker: the same descriptors under another product id.
kxsim::SimUsbDeviceSpec ForeignDevice() {
    kxsim::SimUsbDeviceSpec device = usbtest::BoxDevice("Tavo Interface", usbtest::ProcessSerial(9));
    device.deviceDescriptor[10] = 0x99;
    return device;
}

TEST_F(UsbfsLibTest, ListsTheBoxesOfTheIdTableByBusAndPort) {
    // Plugged in an order, and given addresses, that differ from the port order.
    AddBox({1, 4, 2});
    std::shared_ptr<kxsim::VirtualRadioLink> link;
    testbed.AddDevice(usbtest::LinkDevice(usbtest::ProcessSerial(3), usbtest::kLinkFirmware044, &link), {2, 1, 3});
    link->Attach(3, usbtest::RadioBox({0x12AB0303u, 1, 2}));
    link->Attach(5, usbtest::RadioBox({0x12AB0505u, 1, 2}, 0, 0, 0x01020304u));
    testbed.AddDevice(usbtest::BoxDevice("Tavo I/O-Extension", usbtest::ProcessSerial(2)), {1, 1, 5});
    testbed.AddDevice(ForeignDevice(), {1, 2, 4});
    StartAndList();
    const std::string serial = usbtest::SerialText(usbtest::ProcessSerial());
    EXPECT_EQ(ListedLines(), (std::vector<std::string>{
                                 "90|Tavo I/O-Extension|" + usbtest::SerialText(usbtest::ProcessSerial(2)) + "|1.58.0.03",
                                 "60|Tavo Interface|" + serial + "|1.58.0.03",
                                 "110|Tavo VU Vede Vazi|" + usbtest::SerialText(usbtest::ProcessSerial(3)) + "|0.44.0.00",
                                 "80|Tavo Interface (RF:3)|12AB0303|1.58.0.03",
                                 "80|Tavo Interface (RF:5)|12AB0505|1.02.3.04",
                             }));
}

}  // namespace

namespace {

TEST_F(UsbfsLibTest, WithoutAnyBoxTheListingFindsNone) {
    testbed.AddDevice(ForeignDevice(), {1, 1, 2});
    ASSERT_EQ(InitKxLib(), 0u);
    EXPECT_EQ(InitKxUsbDeviceList(), KXLIB_ERR_DEVICE_NOT_FOUND);
    EXPECT_EQ(GetKxUsbDeviceCount(), 0u);
    EXPECT_EQ(GetKxUsbDeviceHandle(0), nullptr);
}

// A listing sees what is plugged in at that moment.
TEST_F(UsbfsLibTest, ListingAgainSeesABoxUnpluggedMeanwhile) {
    AddBox({1, 1, 2});
    const size_t second = AddBox({1, 2, 3}, nullptr, 1);
    StartAndList();
    ASSERT_EQ(GetKxUsbDeviceCount(), 2u);
    testbed.Unplug(second);
    ASSERT_EQ(InitKxUsbDeviceList(), 0u);
    ASSERT_EQ(GetKxUsbDeviceCount(), 1u);
    EXPECT_STREQ(GetKxSerialNumberText(GetKxUsbDeviceHandle(0)), usbtest::SerialText(usbtest::ProcessSerial()).c_str());
}

}  // namespace
