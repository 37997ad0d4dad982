// The application state of the KxLoader dialog: one instance, owned by the
// controller, shared by all of its operations.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "image/HexImage.h"
#include "kxlib/KxLib.h"

// Firmware a.b.c.d; a is the most significant byte of the library's packed value.
struct FirmwareVersion {
    uint8_t a = 0;
    uint8_t b = 0;
    uint8_t c = 0;
    uint8_t d = 0;

    static FirmwareVersion FromPacked(uint32_t packed) {
        return {static_cast<uint8_t>(packed >> 24), static_cast<uint8_t>(packed >> 16),
                static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed)};
    }
};

// What connectionKind says about the open device.
enum ConnectionKind : uint32_t {
    kNothingOpened = 0,
    kSerialOpenStarted = KX_LINK_COM,  // set before the open is tried
    kUsbOpened = KX_LINK_USB,
};

// Index of each address in memoryLayout (record order of the box's layout).
enum MemoryLayoutIndex : int {
    kFlash1Start, kFlash1End, kFlash2Start, kFlash2End, kRamStart, kRamEnd,
    kIntRam1Start, kIntRam1End, kIntRam2Start, kIntRam2End, kMemoryLayoutEntries
};

struct LoaderState {
    KxDeviceHandle deviceHandle = nullptr;  // the device all device operations go to
    uint32_t connectionKind = kNothingOpened;
    uint32_t commDeviceType = KX_TAVO_IF_COM;  // passed to OpenKxCommDevice; never changed
    int32_t selectedUsbIndex = -1;             // library USB index of the selected list line
    std::vector<uint32_t> usbLineIndexes;      // library USB index of each list line
    uint32_t deviceType = 0;                   // from GetKxDeviceTyp; 0 none
    uint32_t serialNumber = 0;
    uint8_t deviceInfoValid = 0;  // 1 while serialNumber and firmwareVersion come from the device
    FirmwareVersion firmwareVersion;
    uint32_t memoryLayout[kMemoryLayoutEntries] = {};  // as last shown

    uint32_t imageBufferSize = kImageBufferSize;
    std::unique_ptr<uint8_t[]> imageBuffer;  // null when it could not be allocated
    // The last HEX read: file, address range, size, errors, and the block the
    // image fits (downloadReady, downloadBlock).
    HexReadResult image;
    // The program blocks the image was last fitted against; none while no fit was made.
    std::optional<MemoryBlockAddresses> imageFittedTo;
};
