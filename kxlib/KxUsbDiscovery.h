// USB discovery and opening: the pieces behind InitKxUsbDeviceList and
// OpenKxUsbDevice.  Internal.
#pragma once

#include <cstdint>

#include "kxlib/KxLibState.h"
#include "kxlib/KxUsbNames.h"


// Reads a serial number text as hexadecimal: leading hexadecimal digits count,
// anything else ends the number; no digit gives 0, a value above 0xFFFFFFFF
// gives 0xFFFFFFFF, and a text of 10 or more characters gives 0.
uint32_t HexTextToNumber(const char* text);

// The radio scan behind the VU Vede Vazi in usbSlots[linkIndex], whose
// usbHandle is open: fills one slot after the link for each interface that
// answers on sub-channels 1..8 (library lock held).
void ListKxRfInterfaces(uint32_t linkIndex);

// The driver's texts and numbers as the slots carry them.
constexpr char kKxNoModuleText[] = "No Module installed";
constexpr char kKxRfModuleText[] = "VU Vede Vazi";
constexpr char kKxRfManufacturerText[] = "Dorvan GmbH";

// Reads a little-endian 32-bit number.
inline uint32_t KxLoadLe32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Opens a handle on the slot's device path, plain or for overlapped requests:
// 0, KXLIB_ERR_WRONG_PATHNAME without a path, KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED
// without a driver, else the driver's error.
uint32_t KxOpenUsbPath(const KxDeviceSlot& slot, bool overlapped, KxUsbHandle* handle);

// Closes a driver handle if it is set and clears it.
void KxCloseUsbHandle(KxUsbHandle* handle);

// Copies a text into a fixed-size field, cut to fit, always terminated.
template <uint32_t N>
void KxCopyText(char (&field)[N], const char* text) {
    uint32_t i = 0;
    for (; i + 1 < N && text[i] != '\0'; ++i) {
        field[i] = text[i];
    }
    field[i] = '\0';
}
