/*
 * Decides whether a USB device outside the id table is a box. It first checks the descriptors the
 * system keeps for a vendor-specific class, and only then opens the device and reads string
 * descriptor 5 with a plain GET_DESCRIPTOR request. That name goes to
 * KxDeviceTypeOfNameDescriptor, and a nonzero type makes it a box. An access error on open is
 * reported apart, as Refused.
 */
#include "kxlib/platform/posix/usb/KxLibusbBoxSearch.h"

#include <cstdint>

#include "kxlib/KxUsbNames.h"

namespace {

constexpr uint8_t kVendorSpecificClass = 0xFF;
constexpr uint8_t kDeviceNameIndex = 5;
constexpr uint16_t kLanguage = 0;  // as the listing asks
constexpr unsigned int kDescriptorWaitMs = 1000;

// A vendor-specific class on any alternate setting of any interface is enough.
bool HasVendorSpecificInterface(const libusb_config_descriptor& configuration) {
    for (uint8_t i = 0; i < configuration.bNumInterfaces; ++i) {
        const libusb_interface& interface = configuration.interface[i];
        for (int a = 0; a < interface.num_altsetting; ++a) {
            if (interface.altsetting[a].bInterfaceClass == kVendorSpecificClass) return true;
        }
    }
    return false;
}

// From the descriptors the system keeps: nothing is sent to the device.
bool MayBeABox(libusb_device* device) {
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) != 0) return false;
    if (descriptor.bDeviceClass == kVendorSpecificClass) return true;
    libusb_config_descriptor* configuration = nullptr;
    // The active configuration is tried first, and configuration 0 only when that cannot be read.
    if (libusb_get_active_config_descriptor(device, &configuration) != 0 &&
        libusb_get_config_descriptor(device, 0, &configuration) != 0) {
        return false;
    }
    const bool vendorSpecific = HasVendorSpecificInterface(*configuration);
    libusb_free_config_descriptor(configuration);
    return vendorSpecific;
}

}  // namespace

KxBoxLook KxLibusbLookForBox(libusb_device* device) {
    if (!MayBeABox(device)) return KxBoxLook::NotABox;
    libusb_device_handle* handle = nullptr;
    const int opened = libusb_open(device, &handle);
    if (opened == LIBUSB_ERROR_ACCESS) return KxBoxLook::Refused;
    if (opened != 0) return KxBoxLook::NotABox;
    // 255 bytes is the most a string descriptor's one-byte length field can describe.
    uint8_t name[255] = {};
    const int read = libusb_control_transfer(handle, LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR,
                                             LIBUSB_DT_STRING << 8 | kDeviceNameIndex, kLanguage, name,
                                             sizeof name, kDescriptorWaitMs);
    libusb_close(handle);
    // At least 2 bytes are needed for the length and type header; a failed transfer (negative) or
    // a shorter answer means not a box.
    return read >= 2 && KxDeviceTypeOfNameDescriptor(name) != 0 ? KxBoxLook::Box : KxBoxLook::NotABox;
}
