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
// answers on sub-channels 1..8, up to usbSlots[lastSlot] (library lock held;
// the slots it fills are free and no command uses the link).
void ListKxRfInterfaces(uint32_t linkIndex, uint32_t lastSlot);

// The steps of a listing, shared by InitKxUsbDeviceList and
// UpdateKxUsbDeviceList (library lock held).

// Asks the driver for the present device interfaces of the box family into
// the state's deviceInfoSet.
uint32_t KxTakeDeviceInterfaceSet();

// A slot as the walk begins with it: its index, the interface's member index,
// self, and the texts of a device without modules.
void KxPrepareUsbSlot(KxDeviceSlot& slot, uint32_t slotIndex, uint32_t memberIndex);

// The detail (device path) of interface `memberIndex` into a heap block of the
// slot.
uint32_t KxFetchInterfaceDetail(KxDeviceSlot& slot, uint32_t memberIndex);

// Frees the slot's detail (unless it is a radio slot's, which its link owns)
// and clears the slot.
void KxClearUsbSlot(KxDeviceSlot& slot);

struct KxListedDevice {
    bool listed = false;   // false: the device could not be opened; its slot is cleared
    uint32_t result = 0;   // of the open, or of reading the device
    uint32_t scanned = 0;  // radio slots filled after a VU Vede Vazi
};

// Opens the device whose detail the prepared slot holds, reads what it tells
// of itself, scans behind a VU Vede Vazi (into the slots up to lastSlot) and
// closes it again.
KxListedDevice KxListUsbDevice(KxDeviceSlot& slot, uint32_t lastSlot);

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
