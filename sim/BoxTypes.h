// Plain data of the virtual box: what kind of box it is, who it is, how its
// memory is laid out, what a program slot holds, and the names of the
// commands it understands (used to aim faults and to read its command log).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kxsim {

// How the box answers the serial identification probes.
enum class BoxKind : uint8_t {
    TavoInterface,     // answers the Tavo probe (A1 "kx-Tavo-ON-V1") and every command
    TavoInterfaceLim,  // LIM mode: answers D2 00 00 with D2, 04 04 with FB, and the F0 queries
    LumicInterface,    // the older controller: answers D2 00 00 with D2 and nothing else
};

// Who the box is.  The USB texts are what a simulated driver reports in the
// string descriptors of a box on USB.
struct BoxIdentity {
    BoxKind kind = BoxKind::TavoInterface;
    uint32_t firmwareVersion = 0x013A0003;  // a.b.c.d, a in the top byte: 1.58.0.03
    std::array<uint32_t, 3> serialNumbers{0x12AB34CDu, 0x00010002u, 0x00030004u};
    uint8_t serialExtra = 0x01;
    // Two further numbers the radio scan reports for a box behind a VU Vede
    // Vazi (the library only shows them).
    uint32_t furtherValue = 0x00000000;
    uint32_t secondVersion = 0x01000000;
    // USB string descriptors: 5 device name, 2 product, 1 manufacturer.
    std::string deviceName = "Tavo Interface";
    std::string productText = "Kalvex Tavo Interface (Dorvan GmbH)";
    std::string manufacturerText = "Dorvan GmbH";
};

// Program numbers, which are also the memory blocks.
constexpr unsigned kFlash1 = 0;
constexpr unsigned kFlash2 = 1;
constexpr unsigned kRam = 2;
constexpr unsigned kProgramCount = 3;

// Ten 24-bit addresses; every end address is inclusive.
struct MemoryLayout {
    uint32_t flash1Start = 0, flash1End = 0;
    uint32_t flash2Start = 0, flash2End = 0;
    uint32_t ramStart = 0, ramEnd = 0;
    uint32_t intRam1Start = 0, intRam1End = 0;
    uint32_t intRam2Start = 0, intRam2End = 0;

    // The 30 bytes on the wire: each address least significant byte first.
    std::array<uint8_t, 30> Bytes() const;
    // First and last address of program block 0..2 (Flash 1, Flash 2, RAM).
    uint32_t BlockStart(unsigned block) const;
    uint32_t BlockEnd(unsigned block) const;
};

constexpr uint32_t kMemorySize = 0x100000;  // 1 MiB
constexpr size_t kProgramNameSize = 80;
constexpr size_t kDownloadBlockSize = 128;

// A stored program as the box keeps it.
struct ProgramSlot {
    bool present = false;
    std::array<uint8_t, kProgramNameSize> name{};  // as received, zero padded
    uint8_t mode = 0;                               // 1 store, 2 store and start at power-on, ...
    std::vector<uint8_t> image;                     // a download's blocks (128 bytes each), or what StoreProgram got

    // The name up to its first zero byte.
    std::string NameText() const;
};

// The commands the box understands, in all forms (serial frame, direct USB
// request, radio sub-command).  Faults are aimed at one of these.
enum class BoxCommand : uint8_t {
    LumicProbe,        // D2 00 00
    LimProbe,          // 04 04
    TavoProbe,         // A1 "kx-Tavo-ON-V1"
    DeviceInfo,        // F0 02 / USB 0xF0 value 2
    ProgramState,      // F0 03 / USB 0xF0 value 3 / radio 0x03
    MemoryLayout,      // F0 10 or F0 11 / USB 0xF0 value 0x10 or 0x11 / radio 0x10
    LeaveOnline,       // F0 20 / USB 0xF0 value 0x20
    StartProgram,      // F4 p / USB 0x12 / radio 0x52+p
    StopProgram,       // F8 / USB 0x13 / radio 0x58
    ProgramName,       // FA p / USB 0xFA / radio 0x70
    ProgramNameFetch,  // radio 0x71 and 0x72
    ReadMemory,        // F6 a0 a1 a2 / USB 0x30 / radio 0x76
    ReadMemoryFetch,   // radio 0x77 and 0x78
    WriteMemory,       // F7 a0 a1 a2 d / USB 0x31 / radio 0x79
    DownloadStart,     // F3 block n mode name / USB 0x10 / radio 0x82 (the last name packet)
    DownloadBlock,     // F3 AA k data crc / USB 0x11 / radio 0x86 (the last block packet)
    RadioDownloadName, // radio 0x80 and 0x81: the first name packets of a download
    RadioBlockPart,    // radio 0x83, 0x84, 0x85: the first packets of a block
    DownloadAnswer,    // USB 0x20: the answer to the last download step
    RadioReady,        // radio 0x87: ready check before a download
    RadioPoll,         // radio 0x20
    RadioScan,         // radio 0x05: answered by the VU Vede Vazi from the box's identity
    Unknown,           // a frame or request the box does not know
};

const char* BoxCommandName(BoxCommand command);

// The command behind an F0 frame (serial) or request 0xF0 (USB): its sub-command.
BoxCommand F0Command(uint8_t sub);

// The 14-byte identification answer: FD, the three serial numbers (each
// least significant byte first), the extra byte.
std::array<uint8_t, 14> DeviceInfoBytes(const BoxIdentity& identity);

// "%d.%02d.%d.%02d" of a.b.c.d: 0x013A0003 gives "1.58.0.03".
std::string FirmwareText(uint32_t version);
// Reads "A.B.C.D" (each 0..255) back into a packed version; false for any
// other text.
bool ParseFirmwareText(const char* text, uint32_t& version);

// The memory layout answer the firmware gives: 1 for exactly 0.40.0.3 to
// 0.48.0.3 and 1.40.0.3 to 1.48.0.3, else 2 from 1.40 on, else 0.
int LayoutVariant(uint32_t firmwareVersion);

// The demo box: a Tavo Interface, firmware 1.58.0.03, serial 12AB34CD.
BoxIdentity DemoIdentity();
// Flash 1 0x10000-0x4FFFF, Flash 2 0x50000-0x8FFFF, RAM 0x90000-0xBFFFF,
// internal RAM 1 0x0000-0x07FF, internal RAM 2 0x0800-0xFFFF; the firmware
// lies from 0xC0000 on.
MemoryLayout DemoLayout();

// CRC-16 with polynomial 0x1021, initial value 0xFFFF, no reflection, no
// final XOR: what the box checks every download block with.
uint16_t Crc16(const uint8_t* data, size_t size);

}  // namespace kxsim
