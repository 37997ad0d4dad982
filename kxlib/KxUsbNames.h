// What a USB device calls itself, as the listing reads it: the conversion of
// a string descriptor into 8-bit text, and the device names of the box family
// in string descriptor 5, which decide the device type.  Shared by the
// listing and the drivers that look for boxes.  Internal.
#pragma once

#include <cstdint>

// The width of the device-name field a USB device's string descriptor 5 is
// read into.
constexpr uint32_t kKxUsbDeviceNameSize = 25;

// Converts a USB string descriptor (length byte, type byte, UTF-16LE
// characters) into an 8-bit text of at most `size` bytes with its terminator.
// Each character keeps its low byte.  A text that does not fit, and a
// descriptor without characters, give the empty text.
void UsbStringToText(const uint8_t* descriptor, char* target, uint32_t size);

// The device type a device name gives (exact, case-sensitive): 60, 90 or
// 110; 0 for any other name.
uint32_t KxDeviceTypeOfName(const char* name);

// The device type that string descriptor 5, as read from a device, gives.
uint32_t KxDeviceTypeOfNameDescriptor(const uint8_t* descriptor);
