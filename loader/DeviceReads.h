// What the long operations of the dialog read from the library.  They run
// away from the window's thread, so they touch neither the dialog's state nor
// its view: each takes what it needs by value and hands back what it read,
// and the controller shows it afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kxlib/KxLib.h"
#include "loader/LoaderState.h"

// The memory-block refresh: the layout, then the program names row by row;
// a read error ends it (rowsRead rows were read, the last one may have failed).
struct MemoryBlocksRead {
    uint32_t layoutResult = 0;
    uint32_t layout[kMemoryLayoutEntries] = {};
    uint32_t rowsRead = 0;
    uint32_t nameResult[3] = {};
    std::string name[3];  // cut to 80 characters
};
MemoryBlocksRead ReadMemoryBlocks(KxDeviceHandle handle);
// A program name read that does not end the refresh.
bool NameReadGoesOn(uint32_t result);

// What the device check makes of a device type.
enum class DeviceKind { TypeError, NotSupported, DataLink, Interface, Other };
DeviceKind KindOfDevice(uint32_t type);
bool FirmwareIsNewEnough(const FirmwareVersion& version);

// The device check: the type; for an interface its layout, serial number and
// firmware; for firmware that is new enough, the memory blocks.
struct DeviceCheckRead {
    uint32_t type = 0;
    uint32_t layoutResult = 0;
    uint32_t serialNumber = 0;
    FirmwareVersion firmware;
    bool blocksRead = false;
    MemoryBlocksRead blocks;
};
DeviceCheckRead ReadDeviceCheck(KxDeviceHandle handle);

// The USB listing: line i describes the device at the library's index
// indexes[i].
struct UsbListRead {
    uint32_t result = 0;
    std::vector<std::string> lines;
    std::vector<uint32_t> indexes;
    uint32_t refused = 0;  // devices found that this user may not open
};
// Lists anew (closing every open USB device): device i on line i.
UsbListRead ReadUsbList();
// Adds the devices plugged in since the last listing and drops those pulled
// out, keeping open devices open and at their indexes; the indexes of
// devices pulled out are left out.
UsbListRead ReadUsbListUpdate();
