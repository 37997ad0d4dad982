// Devices for the tests of USB discovery and opening: virtual boxes and
// virtual VU Vede Vazis behind the simulated driver, with serial numbers of
// this process.  Shared with the helper program that plays a second process.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "sim/SimUsbDriver.h"
#include "sim/VirtualBox.h"
#include "sim/VirtualRadioLink.h"
#include "tests/ProcessSerial.h"

namespace usbtest {

constexpr uint32_t kFirmware158 = 0x013A0003;  // 1.58.0.03
constexpr uint32_t kLinkFirmware043 = 0x002B0000;
constexpr uint32_t kLinkFirmware044 = 0x002C0000;

// What kx_usb_open_helper --list prints with the simulated driver module
// (KXLIB_USB_DRIVER=sim): its five default devices.
inline constexpr const char* kDefaultDevicesListed =
    "00000000 00000000 5\n"
    "60|Tavo Interface|12AB34CD|1.58.0.03\n"
    "90|Tavo I/O-Extension|12AB0090|1.58.0.03\n"
    "110|Tavo VU Vede Vazi|00A1B2C3|0.50.0.01\n"
    "80|Tavo Interface (RF:3)|12AB0303|1.58.0.03\n"
    "80|Tavo Interface (RF:5)|12AB0505|1.58.0.03\n";

inline kxsim::BoxIdentity Identity(const std::string& name, uint32_t serial, uint32_t firmware) {
    kxsim::BoxIdentity identity;
    identity.deviceName = name;
    identity.productText = "Tavo";
    identity.serialNumbers = {serial, serial + 1, serial + 2};
    identity.firmwareVersion = firmware;
    return identity;
}

// A device named `name` with a virtual box behind it (given out through *box
// when asked for).
inline kxsim::SimUsbDeviceSpec BoxDevice(const std::string& name, uint32_t serial, uint32_t firmware = kFirmware158,
                                         std::shared_ptr<kxsim::VirtualBox>* box = nullptr) {
    const kxsim::BoxIdentity identity = Identity(name, serial, firmware);
    auto target = std::make_shared<kxsim::VirtualBox>(identity);
    if (box != nullptr) {
        *box = target;
    }
    return kxsim::MakeSimUsbDevice(identity, target);
}

// A VU Vede Vazi with a virtual radio link behind it.
inline kxsim::SimUsbDeviceSpec LinkDevice(uint32_t serial, uint32_t firmware,
                                          std::shared_ptr<kxsim::VirtualRadioLink>* link = nullptr) {
    const kxsim::BoxIdentity identity = Identity("Tavo VU Vede Vazi", serial, firmware);
    auto target = std::make_shared<kxsim::VirtualRadioLink>(identity);
    if (link != nullptr) {
        *link = target;
    }
    return kxsim::MakeSimUsbDevice(identity, target);
}

// A Tavo Interface to put on a radio sub-channel.
inline std::shared_ptr<kxsim::VirtualBox> RadioBox(const std::array<uint32_t, 3>& serials, uint8_t extra = 0,
                                                   uint32_t furtherValue = 0, uint32_t firmware = kFirmware158,
                                                   uint32_t secondVersion = 0) {
    kxsim::BoxIdentity identity = Identity("Tavo Interface", serials[0], firmware);
    identity.serialNumbers = serials;
    identity.serialExtra = extra;
    identity.furtherValue = furtherValue;
    identity.secondVersion = secondVersion;
    return std::make_shared<kxsim::VirtualBox>(identity);
}

}  // namespace usbtest
