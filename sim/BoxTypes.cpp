/*
 * Implements the plain helpers behind the box's data types: packing a memory layout into its 30
 * wire bytes, picking a block's bounds, reading a slot's name, naming commands, building the
 * identification answer, turning firmware versions into text and back, choosing the layout
 * variant, giving the demo identity and layout, the download block checksum and the meaning of an
 * F0 sub-command. The functions share no state and can be called in any order.
 */
#include "sim/BoxTypes.h"

#include <cstdio>
#include <cstring>

namespace kxsim {

std::array<uint8_t, 30> MemoryLayout::Bytes() const {
    // The ten addresses in wire order; each becomes three bytes, so bits above bit 23 are dropped.
    const uint32_t fields[10] = {flash1Start, flash1End, flash2Start, flash2End, ramStart,
                                 ramEnd,      intRam1Start, intRam1End, intRam2Start, intRam2End};
    std::array<uint8_t, 30> out{};
    for (int i = 0; i < 10; ++i) {
        // Least significant byte first: flash1End 0x04FFFF of the demo layout lands as FF FF 04 in
        // bytes 3 to 5.
        out[3 * i] = static_cast<uint8_t>(fields[i]);
        out[3 * i + 1] = static_cast<uint8_t>(fields[i] >> 8);
        out[3 * i + 2] = static_cast<uint8_t>(fields[i] >> 16);
    }
    return out;
}

uint32_t MemoryLayout::BlockStart(unsigned block) const {
    switch (block) {
    case kFlash1: return flash1Start;
    case kFlash2: return flash2Start;
    // Any block other than Flash 1 and Flash 2, kRam as well as a number out of range, gets the
    // RAM bounds; BlockEnd below follows the same rule.
    default: return ramStart;
    }
}

uint32_t MemoryLayout::BlockEnd(unsigned block) const {
    switch (block) {
    case kFlash1: return flash1End;
    case kFlash2: return flash2End;
    default: return ramEnd;
    }
}

std::string ProgramSlot::NameText() const {
    const void* zero = std::memchr(name.data(), 0, name.size());
    // A name with no zero byte keeps all 80 bytes.
    size_t length = zero ? static_cast<const uint8_t*>(zero) - name.data() : name.size();
    return std::string(reinterpret_cast<const char*>(name.data()), length);
}

const char* BoxCommandName(BoxCommand command) {
    switch (command) {
    case BoxCommand::LumicProbe: return "LumicProbe";
    case BoxCommand::LimProbe: return "LimProbe";
    case BoxCommand::TavoProbe: return "TavoProbe";
    case BoxCommand::DeviceInfo: return "DeviceInfo";
    case BoxCommand::ProgramState: return "ProgramState";
    case BoxCommand::MemoryLayout: return "MemoryLayout";
    case BoxCommand::LeaveOnline: return "LeaveOnline";
    case BoxCommand::StartProgram: return "StartProgram";
    case BoxCommand::StopProgram: return "StopProgram";
    case BoxCommand::ProgramName: return "ProgramName";
    case BoxCommand::ProgramNameFetch: return "ProgramNameFetch";
    case BoxCommand::ReadMemory: return "ReadMemory";
    case BoxCommand::ReadMemoryFetch: return "ReadMemoryFetch";
    case BoxCommand::WriteMemory: return "WriteMemory";
    case BoxCommand::DownloadStart: return "DownloadStart";
    case BoxCommand::DownloadBlock: return "DownloadBlock";
    case BoxCommand::DownloadAnswer: return "DownloadAnswer";
    case BoxCommand::RadioDownloadName: return "RadioDownloadName";
    case BoxCommand::RadioBlockPart: return "RadioBlockPart";
    case BoxCommand::RadioReady: return "RadioReady";
    case BoxCommand::RadioPoll: return "RadioPoll";
    case BoxCommand::RadioScan: return "RadioScan";
    case BoxCommand::Unknown: return "Unknown";
    }
    // Reached only for a value outside the enumerators, such as a number cast to BoxCommand.
    return "?";
}

std::array<uint8_t, 14> DeviceInfoBytes(const BoxIdentity& identity) {
    std::array<uint8_t, 14> reply{};
    reply[0] = 0xFD;
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b) reply[1 + 4 * i + b] = static_cast<uint8_t>(identity.serialNumbers[i] >> (8 * b));
    reply[13] = identity.serialExtra;
    return reply;
}

std::string FirmwareText(uint32_t version) {
    char text[32];
    std::snprintf(text, sizeof text, "%d.%02d.%d.%02d", static_cast<int>(version >> 24),
                  static_cast<int>((version >> 16) & 0xFF), static_cast<int>((version >> 8) & 0xFF),
                  static_cast<int>(version & 0xFF));
    return text;
}

bool ParseFirmwareText(const char* text, uint32_t& version) {
    unsigned a = 0, b = 0, c = 0, d = 0;
    char tail = 0;
    if (std::sscanf(text, "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 || c > 255 ||
        d > 255) {
        return false;
    }
    version = a << 24 | b << 16 | c << 8 | d;
    return true;
}

int LayoutVariant(uint32_t firmwareVersion) {
    const uint32_t major = firmwareVersion >> 24;
    const uint32_t minor = (firmwareVersion >> 16) & 0xFF;
    const uint32_t low = firmwareVersion & 0xFFFF;
    if ((major == 0 || major == 1) && minor >= 40 && minor <= 48 && low == 0x0003) return 1;
    // Compares major and minor together: 0x013A0003 has 0x013A, at least 0x0128, so 1.58 gives 2;
    // 0.99 has 0x0063, below it, so it gives 0.
    if ((firmwareVersion >> 16) >= 0x0128) return 2;
    return 0;
}

// The default member values of BoxIdentity are the demo identity.
BoxIdentity DemoIdentity() { return BoxIdentity{}; }

MemoryLayout DemoLayout() {
    MemoryLayout layout;
    layout.flash1Start = 0x010000;
    layout.flash1End = 0x04FFFF;
    layout.flash2Start = 0x050000;
    layout.flash2End = 0x08FFFF;
    layout.ramStart = 0x090000;
    layout.ramEnd = 0x0BFFFF;
    layout.intRam1Start = 0x000000;
    layout.intRam1End = 0x0007FF;
    layout.intRam2Start = 0x000800;
    layout.intRam2End = 0x00FFFF;
    return layout;
}

uint16_t Crc16(const uint8_t* data, size_t size) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        // Each byte enters the high half of the register and is shifted out over eight steps,
        // XORing the polynomial whenever the top bit leaves.
        crc ^= static_cast<uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

BoxCommand F0Command(uint8_t sub) {
    switch (sub) {
    case 0x02: return BoxCommand::DeviceInfo;
    case 0x03: return BoxCommand::ProgramState;
    case 0x10:
    // Both sub-commands map to the same command, so a fault aimed at MemoryLayout meets either of
    // them.
    case 0x11: return BoxCommand::MemoryLayout;
    case 0x20: return BoxCommand::LeaveOnline;
    default: return BoxCommand::Unknown;
    }
}

}  // namespace kxsim
