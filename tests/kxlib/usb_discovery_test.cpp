// InitKxUsbDeviceList over the simulated driver: the walk, the descriptors,
// the device names that decide the type, and the radio scan behind a VU Vede
// Vazi.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "kxlib/UsbLibFixture.h"

namespace {

using usbtest::BoxDevice;
using usbtest::LinkDevice;
using usbtest::RadioBox;
using usbtest::ProcessSerial;
using usbtest::SerialText;

using UsbDiscoveryTest = UsbLibTest;

// Counts the radio scan requests the simulated driver received: a vendor-in request with an
// 18-byte record whose byte 13, the request code, is 0x52, the code the record test sets for
// sub-channel requests. Requests with other codes or record sizes are not counted.
uint32_t ScanRequests(const kxsim::SimUsbDriver& driver) {
    const auto requests = driver.Requests();
    return static_cast<uint32_t>(std::count_if(requests.begin(), requests.end(), [](const kxsim::SimUsbRequest& r) {
        return r.code == KX_IOCTL_VENDOR_IN && r.input.size() == 18 && r.input[13] == 0x52;
    }));
}

// With no device added the walk finds nothing, so the listing reports not found, the count stays
// zero and handle 0 gives null rather than an empty slot.
TEST_F(UsbDiscoveryTest, NoDeviceIsNotFound) {
    Start();
    EXPECT_EQ(InitKxUsbDeviceList(), KXLIB_ERR_DEVICE_NOT_FOUND);
    EXPECT_EQ(GetKxUsbDeviceCount(), 0u);
    EXPECT_EQ(GetKxUsbDeviceHandle(0), nullptr);
}

TEST_F(UsbDiscoveryTest, ReadsWhatEachDeviceReports) {
    driver.AddDevice(BoxDevice("Tavo Interface", 0x12AB34CD));
    StartAndList();
    ASSERT_EQ(GetKxUsbDeviceCount(), 1u);
    KxDeviceHandle handle = GetKxUsbDeviceHandle(0);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(GetKxDeviceTyp(handle), KX_TAVO_IF_USB);
    EXPECT_STREQ(GetKxDeviceName(handle), "Tavo Interface");
    // The serial text is the serial number given to BoxDevice, written as eight hex digits.
    EXPECT_STREQ(GetKxSerialNumberText(handle), "12AB34CD");
    EXPECT_STREQ(GetKxFirmwareText(handle), "1.58.0.03");
    EXPECT_EQ(GetKxFirmware(handle), 0x013A0003u);
    const KxDeviceSlot& slot = Slot(0);
    EXPECT_EQ(slot.serialNumbers[0], 0x12AB34CDu);
    EXPECT_EQ(slot.linkFirmware, 0x013A0003u);
    EXPECT_EQ(slot.rfSubChannel, 1u);
    EXPECT_STREQ(slot.manufacturerText, "Dorvan GmbH");
    EXPECT_STREQ(slot.productText, "Tavo");
    EXPECT_STREQ(slot.rfModuleName, "No Module installed");
    // Byte 0 of a USB device descriptor is its length, 18, and byte 1 its type, 1 for a device
    // descriptor, so the whole standard descriptor was copied.
    EXPECT_EQ(slot.deviceDescriptor[0], 18);
    EXPECT_EQ(slot.deviceDescriptor[1], 1);
    ASSERT_NE(slot.interfaceDetail, nullptr);
    // The slot keeps the driver's path for this device, so a later open reaches it without walking
    // again.
    EXPECT_STREQ(slot.interfaceDetail->devicePath, driver.DevicePath(0).c_str());
    // The listing leaves nothing open.
    EXPECT_EQ(slot.linkKind, 0u);
    // No handle stays open: each one opened to read descriptors was closed again.
    EXPECT_EQ(driver.OpenHandleCount(), 0u);
}

TEST_F(UsbDiscoveryTest, DeviceNameDecidesTheType) {
    // The match is exact and case-sensitive: "Tavo-Interface " needs its trailing blank, while
    // "Tavo Interface " with one, "tavo interface" and the empty name all give type 0.
    struct Case {
        const char* name;
        uint32_t type;
    } cases[] = {
        {"Tavo Interface", KX_TAVO_IF_USB},      {"Tavo-Interface ", KX_TAVO_IF_USB},
        {"Tavo-Interface", 0},                   {"tavo interface", 0},
        {"Tavo I/O-Extension", KX_TAVO_IO_EXTENSION}, {"Tavo VU Vede Vazi", KX_TAVO_RF_DATA_LINK},
        {"Tavo Interface ", 0},                  {"", 0},
    };
    // The cases are added in order with distinct serials, so handle i below belongs to cases[i].
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        // An old link firmware, so the VU Vede Vazi is listed without a scan.
        driver.AddDevice(BoxDevice(cases[i].name, ProcessSerial(i), usbtest::kLinkFirmware043));
    }
    StartAndList();
    ASSERT_EQ(GetKxUsbDeviceCount(), std::size(cases));
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        // The name is printed in quotes so that a failing case shows its blanks.
        EXPECT_EQ(GetKxDeviceTyp(GetKxUsbDeviceHandle(i)), cases[i].type) << '"' << cases[i].name << '"';
    }
    // Without the trailing blank the name is not one of the family: it cannot be opened.
    EXPECT_EQ(OpenKxUsbDevice(GetKxUsbDeviceHandle(2)), KXLIB_ERR_DEVICE_NOT_SUPPORTET);
}

TEST_F(UsbDiscoveryTest, StringDescriptorsMustLeaveRoomForTheTerminator) {
    // A USB device name takes at most 25 bytes, a serial text 10.
    const std::string name24(24, 'N');
    // Twenty-five characters fill the 25-byte field and leave no byte for the terminator, unlike
    // the 24 before.
    const std::string name25(25, 'N');
    auto fits = BoxDevice(name24, 0);
    fits.strings[3] = kxsim::SimUsbText("0012AB34C");  // nine characters fit
    auto overflows = BoxDevice(name25, 0);
    overflows.strings[3] = kxsim::SimUsbText("0012AB34CD");  // ten characters: no room
    driver.AddDevice(fits);
    driver.AddDevice(overflows);
    StartAndList();
    EXPECT_EQ(std::string(Slot(0).deviceName), name24);
    EXPECT_STREQ(Slot(0).serialText[0], "0012AB34C");
    // Leading zeros vanish in the number: "0012AB34C" reads as 0x012AB34C.
    EXPECT_EQ(Slot(0).serialNumbers[0], 0x012AB34Cu);
    // A text that does not fit is dropped whole, not cut, so the name and serial are empty and the
    // serial number is 0.
    EXPECT_STREQ(Slot(1).deviceName, "");
    EXPECT_STREQ(Slot(1).serialText[0], "");
    EXPECT_EQ(Slot(1).serialNumbers[0], 0u);
}

TEST_F(UsbDiscoveryTest, SerialTextsThatAreNotHexGiveZero) {
    auto device = BoxDevice("Tavo Interface", 0);
    // The text starts with a character that is not a hex digit, so the text is kept as reported
    // but the number is 0.
    device.strings[3] = kxsim::SimUsbText("SN-1");
    driver.AddDevice(device);
    StartAndList();
    EXPECT_STREQ(Slot(0).serialText[0], "SN-1");
    EXPECT_EQ(Slot(0).serialNumbers[0], 0u);
}

TEST_F(UsbDiscoveryTest, MissingStringDescriptorLeavesTheLaterFieldsEmpty) {
    auto device = BoxDevice("Tavo Interface", 0x12AB34CD);
    device.strings.erase(2);  // the product text fails: manufacturer and name stay empty
    driver.AddDevice(device);
    driver.AddDevice(BoxDevice("Tavo I/O-Extension", ProcessSerial(1)));
    StartAndList();
    EXPECT_EQ(GetKxUsbDeviceCount(), 2u);
    // The firmware text is filled, so the descriptors read before the failing one still reached
    // the slot.
    EXPECT_STREQ(Slot(0).firmwareText, "1.58.0.03");
    EXPECT_STREQ(Slot(0).manufacturerText, "");
    EXPECT_STREQ(Slot(0).deviceName, "");
    // With the name empty no family name matches, so the type is 0.
    EXPECT_EQ(Slot(0).deviceType, 0u);
    EXPECT_EQ(Slot(1).deviceType, KX_TAVO_IO_EXTENSION);  // the walk goes on
}

// Formerly a device that could not be opened kept its slot without being
// counted, so that handles 0 to count - 1, as the window walks them, held an
// empty entry and lost the last device.  A refused device (the driver denies
// this user access) is counted apart, so the user can be told.
TEST_F(UsbDiscoveryTest, UnopenableDeviceIsLeftOutAndARefusedOneCountedApart) {
    auto refused = BoxDevice("Tavo Interface", ProcessSerial(0));
    refused.openable = false;  // the simulated driver answers "access denied"
    // Bytes 10 and 11 of a USB device descriptor hold the product id, low byte first, so setting
    // byte 10 gives product 0x0042.
    refused.deviceDescriptor[10] = 0x42;  // product id 0x0042: the user is told which device it is
    // The driver's index of the refused device is kept so that access can be granted to it later.
    const size_t first = driver.AddDevice(refused);
    driver.AddDevice(BoxDevice("Tavo Interface", ProcessSerial(1)));
    driver.AddDevice(BoxDevice("Tavo I/O-Extension", ProcessSerial(2)));
    StartAndList();
    // Only the two openable devices are counted, and they take handles 0 and 1 with no gap for the
    // refused one.
    ASSERT_EQ(GetKxUsbDeviceCount(), 2u);
    EXPECT_EQ(GetKxUsbRefusedCount(), 1u);
    uint16_t vendor = 0;
    uint16_t product = 0;
    EXPECT_EQ(GetKxUsbRefusedIds(0, &vendor, &product), 0u);
    // Vendor in the high half, product in the low: the refused device reports the product id set
    // above.
    EXPECT_EQ(vendor * 0x10000u + product, 0x4B580042u);
    // One refused device has only index 0, and a null output pointer is turned away with an
    // invalid-parameter error.
    EXPECT_EQ(GetKxUsbRefusedIds(1, &vendor, &product), KXLIB_ERR_WRONG_DEVICE_NUMBER);
    EXPECT_EQ(GetKxUsbRefusedIds(0, nullptr, &product), KXLIB_ERR_INVALID_PARAM);
    EXPECT_EQ(GetKxUsbDeviceIds(GetKxUsbDeviceHandle(1), &vendor, &product), 0u);
    // The device at handle 1, the I/O extension, reports the same vendor and product id 0x0001.
    EXPECT_EQ(vendor * 0x10000u + product, 0x4B580001u);
    const struct {
        const char* name;
        uint32_t serial;
    } listed[] = {{"Tavo Interface", ProcessSerial(1)}, {"Tavo I/O-Extension", ProcessSerial(2)}};
    for (uint32_t i = 0; i < 2; ++i) {
        KxDeviceHandle handle = GetKxUsbDeviceHandle(i);
        // Each handle is the address of the slot at the same index.
        ASSERT_EQ(handle, &Slot(i));
        EXPECT_STREQ(GetKxDeviceName(handle), listed[i].name);
        EXPECT_STREQ(GetKxSerialNumberText(handle), SerialText(listed[i].serial).c_str());
    }
    EXPECT_EQ(GetKxUsbDeviceHandle(2), nullptr);
    // All devices are closed again, because a listing is refused while any device is open.
    EXPECT_EQ(OpenKxUsbDevice(GetKxUsbDeviceHandle(0)), 0u);
    ASSERT_EQ(CloseAllKxDevices(), 0u);

    driver.SetOpenable(first, true);  // the user was given access
    // Once access is granted the relisting counts all three, the former refused device first in
    // the driver's order, and the refused count is reset.
    EXPECT_EQ(InitKxUsbDeviceList(), 0u);
    EXPECT_EQ(GetKxUsbDeviceCount(), 3u);
    EXPECT_EQ(GetKxUsbRefusedCount(), 0u);
    EXPECT_STREQ(GetKxSerialNumberText(GetKxUsbDeviceHandle(0)), SerialText(ProcessSerial(0)).c_str());
    ASSERT_EQ(CloseKxLib(), 0u);
    // CloseKxLib also leaves the refused count at zero.
    EXPECT_EQ(GetKxUsbRefusedCount(), 0u);
}

TEST_F(UsbDiscoveryTest, OnlyARefusedDeviceIsFoundButNotListed) {
    auto refused = BoxDevice("Tavo Interface", ProcessSerial(0));
    refused.openable = false;
    driver.AddDevice(refused);
    Start();
    // The refused count is filled only by a listing.
    EXPECT_EQ(GetKxUsbRefusedCount(), 0u) << "before the first listing";
    // The result is 0, not not-found, because an interface exists even though none can be listed.
    EXPECT_EQ(InitKxUsbDeviceList(), 0u) << "a device interface was found";
    EXPECT_EQ(GetKxUsbDeviceCount(), 0u);
    EXPECT_EQ(GetKxUsbDeviceHandle(0), nullptr);
    EXPECT_EQ(GetKxUsbRefusedCount(), 1u);
}

TEST_F(UsbDiscoveryTest, OldLinkIsListedAloneWithoutScan) {
    std::shared_ptr<kxsim::VirtualRadioLink> link;
    driver.AddDevice(LinkDevice(ProcessSerial(0), 0x002BFFFF, &link));  // 0.43.255.255
    // The radio box attached on sub-channel 3 is never asked for: with the old firmware the link
    // takes one slot, the box after it slot 1, and no scan request is sent.
    link->Attach(3, RadioBox({1, 2, 3}));
    driver.AddDevice(BoxDevice("Tavo Interface", ProcessSerial(1)));
    StartAndList();
    EXPECT_EQ(GetKxUsbDeviceCount(), 2u);
    EXPECT_EQ(Slot(0).deviceType, KX_TAVO_RF_DATA_LINK);
    EXPECT_EQ(Slot(0).rfInterfaceCount, 1u);
    EXPECT_EQ(Slot(0).rfSubChannel, 1u);
    EXPECT_EQ(Slot(1).deviceType, KX_TAVO_IF_USB);
    EXPECT_EQ(ScanRequests(driver), 0u);
}

TEST_F(UsbDiscoveryTest, LinkScanFillsTheSlotsAfterIt) {
    const uint32_t linkSerial = ProcessSerial(0);
    std::shared_ptr<kxsim::VirtualRadioLink> link;
    driver.AddDevice(BoxDevice("Tavo Interface", ProcessSerial(1)));
    // The link is added second, so its slot is j = 1.
    driver.AddDevice(LinkDevice(linkSerial, usbtest::kLinkFirmware044, &link));
    driver.AddDevice(BoxDevice("Tavo I/O-Extension", ProcessSerial(2)));
    // Sub-channel 5 is attached before 3, yet the radio slots below come in sub-channel order, 3
    // first.
    link->Attach(5, RadioBox({0x55000001, 0x55000002, 0x55000003}, 0x15, 0xCAFE0005, 0x013A0003, 0x01020304));
    link->Attach(3, RadioBox({0x33000001, 0x33000002, 0x33000003}, 0x13, 0xCAFE0003, 0x013B0102, 0x00000001));
    StartAndList();

    const uint32_t j = 1;
    // The box, the link, the two radio boxes that follow the link, then the I/O extension: five
    // slots.
    EXPECT_EQ(GetKxUsbDeviceCount(), 1u + 3u + 1u);
    EXPECT_EQ(ScanRequests(driver), 8u);
    const KxDeviceSlot& linkSlot = Slot(j);
    EXPECT_EQ(linkSlot.deviceType, KX_TAVO_RF_DATA_LINK);
    EXPECT_EQ(linkSlot.rfInterfaceCount, 2u);
    EXPECT_EQ(linkSlot.rfSubChannel, 3u);
    EXPECT_EQ(Slot(j + 3).deviceType, KX_TAVO_IO_EXTENSION);
    // The I/O extension moved to slot 4 behind the radio slots but keeps interface index 2, its
    // place in the driver's walk.
    EXPECT_EQ(Slot(j + 3).interfaceIndex, 2u);

    struct Expected {
        uint32_t subChannel;
        const char* name;
        const char* serials[3];
        uint32_t extra;
        const char* firmwareText;
        uint32_t firmware;
        const char* furtherText;
        const char* secondVersionText;
    } expected[] = {
        {3, "Tavo Interface (RF:3)", {"33000001", "33000002", "33000003"}, 0x13, "1.59.1.02", 0x013B0102, "CAFE0003",
         "0.00.0.01"},
        {5, "Tavo Interface (RF:5)", {"55000001", "55000002", "55000003"}, 0x15, "1.58.0.03", 0x013A0003, "CAFE0005",
         "1.02.3.04"},
    };
    for (uint32_t i = 0; i < 2; ++i) {
        const Expected& e = expected[i];
        const KxDeviceSlot& slot = Slot(j + 1 + i);
        SCOPED_TRACE(e.name);
        EXPECT_EQ(GetKxUsbDeviceHandle(j + 1 + i), &slot);
        EXPECT_EQ(slot.deviceType, KX_TAVO_IF_OVER_RF);
        EXPECT_EQ(slot.slotIndex, j + 1 + i);
        // Interface index 1 is the link's place in the driver's walk, shared by each radio slot.
        EXPECT_EQ(slot.interfaceIndex, 1u);
        EXPECT_EQ(slot.rfSubChannel, e.subChannel);
        EXPECT_STREQ(slot.deviceName, e.name);
        EXPECT_STREQ(slot.productText, e.name);
        EXPECT_STREQ(slot.manufacturerText, "Dorvan GmbH");
        EXPECT_STREQ(slot.rfModuleName, "VU Vede Vazi");
        EXPECT_EQ(slot.rfModulePresent, 1u);
        EXPECT_EQ(slot.linkKind, KX_LINK_USB);
        // Each radio slot points back at the link's slot and carries the link's serial text and
        // firmware.
        EXPECT_EQ(slot.rfLinkSlot, &linkSlot);
        EXPECT_STREQ(slot.rfLinkSerialText, SerialText(linkSerial).c_str());
        EXPECT_EQ(slot.linkFirmware, usbtest::kLinkFirmware044);
        for (int n = 0; n < 3; ++n) {
            EXPECT_STREQ(slot.serialText[n], e.serials[n]);
            EXPECT_STREQ(slot.rfRecord.serialTexts[n], e.serials[n]);
        }
        EXPECT_EQ(slot.serialExtra, e.extra);
        EXPECT_EQ(slot.firmwareVersion, e.firmware);
        EXPECT_STREQ(slot.firmwareText, e.firmwareText);
        EXPECT_STREQ(slot.rfRecord.furtherValueText, e.furtherText);
        EXPECT_STREQ(slot.rfRecord.secondVersionText, e.secondVersionText);
        // The path and descriptor are the link's: the radio slot opens through it.
        EXPECT_EQ(slot.interfaceDetail, linkSlot.interfaceDetail);
        EXPECT_EQ(std::memcmp(slot.deviceDescriptor, linkSlot.deviceDescriptor, 18), 0);
    }
    // The scan closed every handle it opened.
    EXPECT_EQ(driver.OpenHandleCount(), 0u);
}

// A scan reply that comes short is no interface: the sub-channel is left
// out instead of listed with zeros for the bytes that never came.
TEST_F(UsbDiscoveryTest, ShortScanReplyListsNoInterface) {
    std::shared_ptr<kxsim::VirtualRadioLink> link;
    const size_t device = driver.AddDevice(LinkDevice(ProcessSerial(0), usbtest::kLinkFirmware044, &link));
    link->Attach(3, RadioBox({0x33000001, 2, 3}));
    link->Attach(5, RadioBox({0x55000001, 2, 3}));
    driver.DeliverFewer(device, KX_IOCTL_VENDOR_IN, 34, 1, 2);  // the scan of sub-channel 3
    StartAndList();
    // Sub-channel 3 is left out, so only the link and the box on sub-channel 5 are listed, and the
    // link counts one interface.
    EXPECT_EQ(GetKxUsbDeviceCount(), 2u);
    EXPECT_EQ(Slot(0).rfInterfaceCount, 1u);
    // The box on sub-channel 5 moves up to slot 1 with its own serial.
    EXPECT_EQ(Slot(1).rfSubChannel, 5u);
    EXPECT_STREQ(Slot(1).serialText[0], "55000001");
}

// GetKxUsbDeviceCount takes no lock: another thread may ask while the
// library starts and lists, and sees a count between none and all.  Under
// ThreadSanitizer this also checks that every access to the count agrees.
TEST_F(UsbDiscoveryTest, CountIsReadWhileTheLibraryStartsAndLists) {
    std::shared_ptr<kxsim::VirtualRadioLink> link;
    driver.AddDevice(BoxDevice("Tavo Interface", ProcessSerial(0)));
    driver.AddDevice(LinkDevice(ProcessSerial(1), usbtest::kLinkFirmware044, &link));
    link->Attach(3, RadioBox({0x33000001, 2, 3}));
    std::atomic<bool> done{false};
    // The reader thread keeps the highest count it sees until done is set.
    std::atomic<uint32_t> highest{0};
    std::thread reader([&] {
        while (!done.load()) {
            // Only the reader writes highest, so the load and store need no compare-exchange.
            highest.store(std::max(highest.load(), GetKxUsbDeviceCount()));
        }
    });
    Start();
    // The empty body is intended: the listing is repeated for up to 20 rounds while it succeeds,
    // giving the reader many listings to overlap.
    for (int round = 0; round < 20 && InitKxUsbDeviceList() == 0; ++round) {
    }
    // The reader is stopped and joined before the final checks, so it never outlives the test's
    // objects.
    done.store(true);
    reader.join();
    EXPECT_EQ(GetKxUsbDeviceCount(), 3u);
    // The box, the link and one radio box make 3, and no count seen during the rounds went above
    // that.
    EXPECT_LE(highest.load(), 3u);
}

TEST_F(UsbDiscoveryTest, LinkWithoutAnsweringInterfacesTakesOneSlot) {
    // Newer firmware with nothing attached: the scan runs, nothing answers, and the link takes a
    // single slot.
    driver.AddDevice(LinkDevice(ProcessSerial(0), usbtest::kLinkFirmware044));
    driver.AddDevice(BoxDevice("Tavo Interface", ProcessSerial(1)));
    StartAndList();
    EXPECT_EQ(GetKxUsbDeviceCount(), 2u);
    EXPECT_EQ(Slot(0).rfInterfaceCount, 0u);
    EXPECT_EQ(Slot(1).deviceType, KX_TAVO_IF_USB);
}

TEST_F(UsbDiscoveryTest, RelistingReleasesTheEarlierListAndDetails) {
    driver.AddDevice(BoxDevice("Tavo Interface", ProcessSerial(0)));
    StartAndList();
    ASSERT_EQ(InitKxUsbDeviceList(), 0u);
    // After two listings only one device set is open, so each listing released the earlier one.
    EXPECT_EQ(driver.OpenDeviceSetCount(), 1u);
    driver.Unplug(0);
    EXPECT_EQ(InitKxUsbDeviceList(), KXLIB_ERR_DEVICE_NOT_FOUND);
    EXPECT_EQ(GetKxUsbDeviceCount(), 0u);
    EXPECT_EQ(GetKxUsbDeviceHandle(0), nullptr);
    // The count stays at one after the failing listing too.
    EXPECT_EQ(driver.OpenDeviceSetCount(), 1u);
}

TEST_F(UsbDiscoveryTest, ListingIsRefusedWhileADeviceIsOpen) {
    driver.AddDevice(BoxDevice("Tavo Interface", ProcessSerial(0)));
    StartAndList();
    ASSERT_EQ(OpenKxUsbDevice(GetKxUsbDeviceHandle(0)), 0u);
    EXPECT_EQ(InitKxUsbDeviceList(), KXLIB_ERR_SOME_DEVICES_ARE_OPEN);
    // The refused listing touched nothing: the slot is still marked open.
    EXPECT_EQ(Slot(0).opened, 1u);
    ASSERT_EQ(CloseAllKxDevices(), 0u);
    EXPECT_EQ(InitKxUsbDeviceList(), 0u);
}

TEST_F(UsbDiscoveryTest, WithoutDriverUsbOperationsAreRefused) {
    // With no driver installed and KXLIB_USB_DRIVER set to "none", InitKxLib starts without USB
    // and says so.
    ASSERT_EQ(KxSetUsbDriver(nullptr), 0u);
    setenv("KXLIB_USB_DRIVER", "none", 1);
    EXPECT_EQ(InitKxLib(), KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS);
    // The variable is removed at once so that later tests do not start without USB.
    unsetenv("KXLIB_USB_DRIVER");
    EXPECT_EQ(InitKxUsbDeviceList(), KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED);
}

}  // namespace
