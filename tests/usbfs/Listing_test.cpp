// Listing real USB devices through libusb: which devices, in which order,
// and what each reports about itself.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/VirtualRadioLink.h"
#include "sim/usbfs/UsbfsDevice.h"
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

// A device of another maker with a vendor-specific interface, as a box has:
// another product id and another name.
kxsim::SimUsbDeviceSpec ForeignDevice() {
    kxsim::SimUsbDeviceSpec device = usbtest::BoxDevice("Messwandler 7", usbtest::ProcessSerial(9));
    device.deviceDescriptor[10] = 0x99;
    return device;
}

// A device of a standard class, which claims in string descriptor 5 to be a
// box: the listing must pass it over by its descriptors without asking.
kxsim::SimUsbDeviceSpec StandardClassDevice(uint8_t deviceClass, uint8_t interfaceClass) {
    kxsim::SimUsbDeviceSpec device = usbtest::BoxDevice("Tavo Interface", usbtest::ProcessSerial(8));
    device.deviceDescriptor[4] = deviceClass;
    device.deviceDescriptor[8] = 0x6D;  // another maker's ids
    device.deviceDescriptor[9] = 0x04;
    device.configuration = {9, 2, 25, 0, 1, 1, 0, 0x80, 50,          // one configuration
                            9, 4, 0, 0, 1, interfaceClass, 0, 0, 0,  // one interface of the class
                            7, 5, 0x81, 3, 8, 0, 10};                // an interrupt endpoint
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

namespace {

constexpr uint8_t kHidClass = 0x03;
constexpr uint8_t kHubClass = 0x09;
constexpr uint8_t kStandardIn = 0x80;
constexpr uint8_t kGetDescriptor = 0x06;

// No id list at all: the boxes are found by the name they give in string
// descriptor 5, whatever their ids; a HID device and a hub are never asked,
// and a foreign vendor-specific device is asked only the standard question.
TEST_F(UsbfsLibTest, FindsBoxesByTheirNameWithoutAnIdList) {
    unsetenv("KXLIB_USB_IDS");
    kxsim::SimUsbDeviceSpec renamed = usbtest::BoxDevice("Tavo-Interface ", usbtest::ProcessSerial(1));
    renamed.deviceDescriptor[8] = 0x34;  // ids the library has never heard of
    renamed.deviceDescriptor[10] = 0x78;
    testbed.AddDevice(std::move(renamed), {1, 1, 2});
    std::shared_ptr<kxsim::VirtualRadioLink> link;
    testbed.AddDevice(usbtest::LinkDevice(usbtest::ProcessSerial(3), usbtest::kLinkFirmware044, &link), {1, 2, 3});
    link->Attach(3, usbtest::RadioBox({0x12AB0303u, 1, 2}));
    const size_t hid = testbed.AddDevice(StandardClassDevice(0, kHidClass), {1, 3, 4});
    const size_t hub = testbed.AddDevice(StandardClassDevice(kHubClass, kHubClass), {1, 4, 5});
    const size_t foreign = testbed.AddDevice(ForeignDevice(), {1, 5, 6});
    StartAndList();
    EXPECT_EQ(ListedLines(), (std::vector<std::string>{
                                 "60|Tavo-Interface |" + usbtest::SerialText(usbtest::ProcessSerial(1)) + "|1.58.0.03",
                                 "110|Tavo VU Vede Vazi|" + usbtest::SerialText(usbtest::ProcessSerial(3)) + "|0.44.0.00",
                                 "80|Tavo Interface (RF:3)|12AB0303|1.58.0.03",
                             }));
    EXPECT_TRUE(testbed.Device(hid).Received().empty());
    EXPECT_TRUE(testbed.Device(hub).Received().empty());
    const std::vector<kxsim::ControlSetup> asked = testbed.Device(foreign).Received();
    EXPECT_FALSE(asked.empty());
    for (const kxsim::ControlSetup& setup : asked) {
        EXPECT_EQ(setup.requestType, kStandardIn);
        EXPECT_EQ(setup.request, kGetDescriptor);
    }
    uint16_t vendor = 0;
    uint16_t product = 0;
    ASSERT_EQ(GetKxUsbDeviceIds(GetKxUsbDeviceHandle(0), &vendor, &product), 0u);
    EXPECT_EQ(vendor, 0x4B34);
    EXPECT_EQ(product, 0x0078);
    ASSERT_EQ(GetKxUsbDeviceIds(GetKxUsbDeviceHandle(2), &vendor, &product), 0u) << "a radio box: its link's";
    EXPECT_EQ(vendor, 0x4B58);
    EXPECT_EQ(product, 0x0001);
}

// The id list still lists a box whatever name it gives.
TEST_F(UsbfsLibTest, TheIdListFindsABoxUnderAnotherName) {
    testbed.AddDevice(usbtest::BoxDevice("Tavo Interface Mk II", usbtest::ProcessSerial(1)), {1, 1, 2});
    StartAndList();
    EXPECT_EQ(ListedLines(), (std::vector<std::string>{
                                 "0|Tavo Interface Mk II|" + usbtest::SerialText(usbtest::ProcessSerial(1)) + "|1.58.0.03",
                             }));
}

}  // namespace
