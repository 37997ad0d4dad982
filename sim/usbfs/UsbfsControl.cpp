/*
 * Answers control transfers on endpoint 0 for an emulated device. AnswerControl dispatches on the
 * request type: a standard GET_DESCRIPTOR is served from the device description, and vendor
 * requests in either direction go to the device's target, whose result FromBox turns into a
 * status. Any other request type, an unknown descriptor or a missing target stalls with -EPIPE.
 */
#include "sim/usbfs/UsbfsControl.h"

#include <cerrno>

#include "kxlib/KxLib.h"

namespace kxsim {

namespace {

constexpr uint8_t kStandardIn = 0x80;
constexpr uint8_t kVendorIn = 0xC0;
constexpr uint8_t kVendorOut = 0x40;
constexpr uint8_t kGetDescriptor = 0x06;
constexpr uint8_t kDeviceDescriptor = 1;
constexpr uint8_t kConfigurationDescriptor = 2;
constexpr uint8_t kStringDescriptor = 3;

// Language list: US English only.
const std::vector<uint8_t> kLanguages = {4, kStringDescriptor, 0x09, 0x04};

ControlAnswer Stall() { return {-EPIPE, {}, false}; }

ControlAnswer Descriptor(const SimUsbDeviceSpec& device, const ControlSetup& setup) {
    // The high byte of wValue picks the descriptor type and the low byte its index; 0x0302 asks
    // for string 2.
    const uint8_t type = static_cast<uint8_t>(setup.value >> 8);
    const uint8_t index = static_cast<uint8_t>(setup.value);
    std::vector<uint8_t> bytes;
    if (type == kDeviceDescriptor) {
        bytes = device.deviceDescriptor;
    } else if (type == kConfigurationDescriptor) {
        bytes = ConfigurationDescriptorOf(device);
    } else if (type == kStringDescriptor && index == 0) {
        bytes = kLanguages;
    } else if (type == kStringDescriptor && device.strings.count(index) != 0) {
        bytes = SimUsbStringDescriptor(device.strings.at(index));
    } else {
        return Stall();
    }
    // A host asking for fewer bytes gets only the first setup.length; asking 9 bytes of a 46-byte
    // configuration descriptor reads just its 9-byte header.
    if (bytes.size() > setup.length) bytes.resize(setup.length);
    return {0, bytes, false};
}

// A box that vanished reads as an unplugged device; any other failure of the
// box model is a stall, as the firmware refuses a request it does not know.
ControlAnswer FromBox(uint32_t result, std::vector<uint8_t> data) {
    if (result == KXLIB_ERR_DEVICE_NOT_PRESENT) return {-ESHUTDOWN, {}, true};
    if (result != 0) return Stall();
    return {0, std::move(data), false};
}

}  // namespace

ControlSetup ParseControlSetup(const uint8_t* bytes) {
    // Each 16-bit field is little-endian: bytes 02 03 at offsets 2 and 3 give value 0x0302.
    return {bytes[0], bytes[1], static_cast<uint16_t>(bytes[2] | bytes[3] << 8),
            static_cast<uint16_t>(bytes[4] | bytes[5] << 8), static_cast<uint16_t>(bytes[6] | bytes[7] << 8)};
}

ControlAnswer AnswerControl(const SimUsbDeviceSpec& device, const ControlSetup& setup, const std::vector<uint8_t>& out) {
    const VendorSetup vendor{setup.request, setup.value, setup.index};
    switch (setup.requestType) {
    case kStandardIn:
        return setup.request == kGetDescriptor ? Descriptor(device, setup) : Stall();
    case kVendorIn: {
        if (!device.target) return Stall();
        // The reply is sized to wLength and zero-filled, so the target may write up to that many
        // bytes.
        std::vector<uint8_t> reply(setup.length, 0);
        uint32_t delivered = 0;
        const uint32_t result = device.target->VendorIn(vendor, reply.data(), setup.length, delivered);
        reply.resize(delivered);  // the transfer carries only what the device sent
        return FromBox(result, std::move(reply));
    }
    case kVendorOut:
        if (!device.target) return Stall();
        // An OUT request hands the data stage to the box; on success the answer carries no data.
        return FromBox(device.target->VendorOut(vendor, out.data(), static_cast<uint32_t>(out.size())), {});
    default:
        return Stall();
    }
}

std::vector<uint8_t> ConfigurationDescriptorOf(const SimUsbDeviceSpec& device) {
    // An empty configuration in the description selects the emulated one.
    return device.configuration.empty() ? EmulatedConfigurationDescriptor() : device.configuration;
}

std::vector<uint8_t> EmulatedConfigurationDescriptor() {
    std::vector<uint8_t> bytes = {
        9, 2, 46, 0, 1, 1, 0, 0x80, 50,  // configuration 1: one interface, bus powered, 100 mA
        9, 4, 0, 0, 4, 0xFF, 0, 0, 0,    // interface 0: four endpoints, vendor-specific
    };
    // Four 7-byte endpoint entries follow the 18 bytes above, 46 bytes in all.
    for (uint8_t endpoint : {0x01, 0x81, 0x02, 0x82}) {
        bytes.insert(bytes.end(), {7, 5, endpoint, 2, 64, 0, 0});  // bulk, 64 bytes
    }
    return bytes;
}

}  // namespace kxsim
