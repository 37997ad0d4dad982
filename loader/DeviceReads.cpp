/*
 * Gathers device facts through the kxlib calls into plain read records that the loader shows.
 * These are USB list lines with their indexes, and a device check holding type, serial number,
 * firmware and memory blocks. ReadDeviceCheck examines only interface kinds and stops at a failed
 * layout read. It reads the memory blocks only when the firmware is new enough. Result codes are
 * stored in the records, not acted on here.
 */
#include "loader/DeviceReads.h"

#include <cstdlib>
#include <cstring>

#include "loader/FormatText.h"
#include "loader/LoaderTexts.h"

namespace {

constexpr uint32_t kLargestDeviceType = 999;  // GetKxDeviceTyp: above this it is an error code
constexpr uint32_t kCheckLayoutBufferSize = 100;
constexpr uint32_t kRefreshBufferSize = 250;
// Must stay below kRefreshBufferSize, since it indexes the name buffer directly.
constexpr size_t kProgramNameLimit = 80;

const char* OrEmpty(const char* text) { return text ? text : ""; }

std::string UsbListLine(uint32_t index) {
    const KxDeviceHandle handle = GetKxUsbDeviceHandle(index);
    const std::string name = FormatText(texts::UsbNamePart, OrEmpty(GetKxDeviceName(handle)));
    const std::string serial = FormatText(texts::UsbSerialPart, OrEmpty(GetKxSerialNumberText(handle)));
    const std::string firmware = FormatText(texts::UsbFirmwarePart, OrEmpty(GetKxFirmwareText(handle)));
    // A radio-linked interface gets its own line format.
    const char* format = GetKxDeviceTyp(handle) == KX_TAVO_IF_OVER_RF ? texts::UsbLineOverRadio : texts::UsbLine;
    return FormatText(format, static_cast<int>(index), name.c_str(), serial.c_str(), firmware.c_str());
}

// An interface reached by radio answers the serial number request through
// its VU Vede Vazi, which gives its own; the interface's number came with the
// listing, as its list line shows it.
uint32_t SerialNumberOf(KxDeviceHandle handle, uint32_t type) {
    if (type == KX_TAVO_IF_OVER_RF) {
        // The text is read as hex, so "1A2B" gives 6699; text with no hex digits gives 0.
        return static_cast<uint32_t>(std::strtoul(OrEmpty(GetKxSerialNumberText(handle)), nullptr, 16));
    }
    return GetKxSerialNr(handle);
}

UsbListRead ListedUsbDevices(uint32_t result) {
    UsbListRead read;
    read.result = result;
    // "Not found" still lists, with possibly no lines, so the refused count is reported.
    if (result != 0 && result != KXLIB_ERR_DEVICE_NOT_FOUND) return read;
    // The count is asked again after every line.
    for (uint32_t i = 0; i < GetKxUsbDeviceCount(); ++i) {
        // Skipping keeps the library's index in indexes, so each line stays paired with the index
        // that opens it.
        if (GetKxUsbDeviceHandle(i) == nullptr) continue;  // pulled out since it was listed
        read.lines.push_back(UsbListLine(i));
        read.indexes.push_back(i);
    }
    read.refused = GetKxUsbRefusedCount();
    return read;
}

}  // namespace

bool NameReadGoesOn(uint32_t result) { return result == 0 || result == KXLIB_ERR_IF_NO_PROGRAM; }

MemoryBlocksRead ReadMemoryBlocks(KxDeviceHandle handle) {
    MemoryBlocksRead read;
    uint8_t buffer[kRefreshBufferSize] = {};
    read.layoutResult = GetKxMemoryLayout(handle, buffer, kRefreshBufferSize);
    if (read.layoutResult != 0) return read;
    for (int index = 0; index < kMemoryLayoutEntries; ++index) {
        const uint8_t* entry = buffer + 3 * index;
        // Three bytes each, low byte first: 0x10, 0x20, 0x03 gives 0x032010.
        read.layout[index] = entry[0] | (entry[1] << 8) | (entry[2] << 16);
    }
    char name[kRefreshBufferSize] = {};
    for (uint32_t program = 0; program < 3; ++program) {
        read.nameResult[program] = GetKxProgramName(handle, program, kRefreshBufferSize, name);
        // Counts the slot whose read failed too, so the caller knows how many results are
        // meaningful.
        read.rowsRead = program + 1;
        if (read.nameResult[program] == 0) {
            name[kProgramNameLimit] = '\0';  // names are cut to 80 characters
            read.name[program] = name;
        }
        // A slot without a program moves on to the next one; any other error ends the loop.
        if (!NameReadGoesOn(read.nameResult[program])) break;
    }
    return read;
}

DeviceKind KindOfDevice(uint32_t type) {
    // Checked before the switch, because values above 999 are error codes, not types.
    if (type > kLargestDeviceType) return DeviceKind::TypeError;
    switch (type) {
    case KX_LUMIC_IF:
    case KX_LUMIC_IF_SLAVE:
    case KX_TAVO_IF_LIM:
    case KX_TAVO_IO_EXTENSION: return DeviceKind::NotSupported;
    case KX_TAVO_RF_DATA_LINK: return DeviceKind::DataLink;
    case 0:
    case KX_TAVO_IF_USB:
    case KX_TAVO_IF_COM:
    case KX_TAVO_IF_OVER_RF: return DeviceKind::Interface;
    default: return DeviceKind::Other;
    }
}

// Either part may pass: 1.58 and 2.0 pass, 1.57 fails.
bool FirmwareIsNewEnough(const FirmwareVersion& version) { return version.a > 1 || version.b >= 58; }

DeviceCheckRead ReadDeviceCheck(KxDeviceHandle handle) {
    DeviceCheckRead read;
    read.type = GetKxDeviceTyp(handle);
    if (KindOfDevice(read.type) != DeviceKind::Interface) return read;
    uint8_t layout[kCheckLayoutBufferSize] = {};
    // Serves as a probe: a nonzero result ends the check before the serial number and firmware are
    // asked for.
    read.layoutResult = GetKxMemoryLayout(handle, layout, sizeof layout);
    if (read.layoutResult != 0) return read;
    read.serialNumber = SerialNumberOf(handle, read.type);
    read.firmware = FirmwareVersion::FromPacked(GetKxFirmware(handle));
    if (FirmwareIsNewEnough(read.firmware)) {
        read.blocks = ReadMemoryBlocks(handle);
        read.blocksRead = true;
    }
    return read;
}

// Builds a new list; ReadUsbListUpdate instead refreshes the existing one.
UsbListRead ReadUsbList() { return ListedUsbDevices(InitKxUsbDeviceList()); }

UsbListRead ReadUsbListUpdate() {
    uint32_t added = 0;
    return ListedUsbDevices(UpdateKxUsbDeviceList(nullptr, 0, &added));
}
