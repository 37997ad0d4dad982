// The virtual box: one model of a Tavo Interface's firmware (or of a Tavo
// Interface in LIM mode, or a Lumic Interface) that answers the box's
// protocol in its three forms:
//   - serial frames: FeedSerial (VirtualBoxPty runs it on a pseudo-terminal);
//   - direct USB vendor requests: VendorIn / VendorOut (a simulated driver
//     calls them for a box on USB);
//   - radio sub-commands forwarded by a VU Vede Vazi: Radio (VirtualRadioLink
//     calls it for the box on a sub-channel).
//
// The box holds an identity, a memory layout, 1 MiB of memory, three program
// slots (Flash 1, Flash 2, RAM) and a program state (online, or program n
// running).  It answers at once unless a fault asks otherwise; tests queue
// faults per command (AddFault) and read back the bytes and requests the box
// received last (RecentRecord.h keeps the most recent ones).  Every member is
// thread-safe.
//
// Behaviour worth knowing (the firmware's choices as modelled here):
//   - Start while a program runs, program name while a program runs and a
//     download start while a program runs answer 0xED; start and name of an
//     empty slot answer 0xF3; stop with nothing running answers 0xEC; a
//     program number above 2 answers 0xFC.
//   - The memory layout is answered in the variant the firmware implies
//     (LayoutVariant); the layout command of another variant gets no answer
//     (serial) or is stalled (USB).  Over radio it is always the 35-byte form.
//   - A download must be announced by leave-online (F0 20 / USB 0xF0 0x20)
//     or, over radio, by the ready check 0x87 (ifStatus 0x01, or 0xED while a
//     program runs); a start without it answers 0xFF.  The start erases the
//     whole block (0xFF bytes) and clears the slot; a block that does not
//     fit answers 0xFE.  Blocks must come in order (a repeated or skipped
//     number answers 0xF7 or 0xF6) with a good CRC (else 0xFB, so the host
//     sends it again); each is written at block start + (k - 1) * 128.  After
//     block n the slot holds the name, the mode and the n blocks.  A block
//     with no download under way answers 0x00.
//   - Mode 2 in Flash 1 is autostart: the program starts at the next power-on
//     (PowerOn), not right after the download, so the host can read the new
//     name at once.
//   - Radio: results that come later are reported by the polls, in the
//     answer byte (start, name, memory read and write, each download packet,
//     the block answer) or in ifStatus (the erase-wait after 0x82: 0 when
//     erased and ready).  A poll repeats the last result until the next
//     command.
//   - Memory reads beyond the 1 MiB read as 0x00; a write beyond it answers
//     0xFF.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "sim/BoxFault.h"
#include "sim/BoxTypes.h"
#include "sim/RecentRecord.h"
#include "sim/VendorTarget.h"

namespace kxsim {

// One reply on the serial line.
struct SerialReply {
    std::vector<uint8_t> bytes;
    uint32_t delayMs = 0;  // send this late
    bool vanish = false;   // instead of a reply the box hangs up
};

// One vendor request as the box received it.
struct VendorRecord {
    bool in = false;  // data from the device (VendorIn) or to it (VendorOut)
    VendorSetup setup{};
    uint32_t length = 0;        // size of the data stage
    std::vector<uint8_t> data;  // the data stage of an OUT request
    bool radio = false;         // forwarded by a VU Vede Vazi
};

// The record of a request; `data` is kept for requests to the device.
VendorRecord MakeVendorRecord(const VendorSetup& setup, bool in, const uint8_t* data, uint32_t length, bool radio);
// Copies a reply into a request's buffer: at most `length` bytes; the bytes
// the reply does not reach stay as they are.  Returns the bytes copied.
uint32_t CopyReply(const std::vector<uint8_t>& reply, uint8_t* buffer, uint32_t length);

// The length of a radio reply by the request code that asks for it.
uint32_t RadioReplyLength(uint8_t request);

// The answer of the box to a radio-forwarded request.
struct RadioAnswer {
    uint32_t result = 0;        // 0, or the driver code of a failed request
    bool answered = true;       // false: nothing came back by radio
    std::vector<uint8_t> reply; // for requests with data from the device
    uint32_t delayMs = 0;
};

// The program state bytes of the state query: mode 0 online, 1 running.
struct ProgramState {
    uint8_t mode = 0;
    uint8_t program = 0;
};

class VirtualBox : public VendorTarget {
public:
    // The demo identity and layout, empty slots, online.
    VirtualBox();
    explicit VirtualBox(BoxIdentity identity, MemoryLayout layout = DemoLayout());

    // ---- Setup and inspection
    BoxIdentity Identity() const;
    void SetIdentity(const BoxIdentity& identity);
    MemoryLayout Layout() const;
    void SetLayout(const MemoryLayout& layout);

    // Stores a program as a completed download would: the image goes into
    // memory at the block's start (what passes the block's end is left out),
    // the slot gets name (cut to 80 bytes) and mode.
    void StoreProgram(unsigned block, std::string_view name, const std::vector<uint8_t>& image,
                      uint8_t mode = 1);
    ProgramSlot Program(unsigned block) const;
    void ClearProgram(unsigned block);

    ProgramState State() const;
    void SetOnline();
    void SetRunning(unsigned program);
    // Any state bytes, for answers the firmware would not normally give.
    void SetStateBytes(uint8_t mode, uint8_t program);
    // A restart: online, no download under way, then the Flash 1 program
    // starts when it was stored with mode 2.
    void PowerOn();

    uint8_t Peek(uint32_t address) const;
    std::vector<uint8_t> PeekRange(uint32_t address, size_t size) const;
    void Poke(uint32_t address, uint8_t value);

    // ---- Faults: each reply of `command` takes the next fault of its queue.
    void AddFault(BoxCommand command, const Fault& fault, unsigned times = 1);
    void AddFaults(BoxCommand command, const std::vector<Fault>& faults);
    void ClearFaults();
    size_t PendingFaults(BoxCommand command) const;

    // ---- Vanishing: a vanished box answers nothing on any form.
    bool Vanished() const;
    void Vanish();
    void Reappear();

    // ---- What the box received
    std::vector<uint8_t> SerialReceived() const;    // the recent bytes, in order
    std::vector<VendorRecord> UsbReceived() const;  // the recent requests, direct or by radio
    std::vector<BoxCommand> CommandLog() const;     // the recent commands recognised, in order
    void ClearRecords();
    // Waits until at least `count` serial bytes have arrived since the last
    // ClearRecords; false on time-out.
    bool WaitForSerialBytes(size_t count, std::chrono::milliseconds timeout) const;

    // ---- Protocol entry points
    // Serial: bytes in, the replies they complete out (frames may span calls).
    std::vector<SerialReply> FeedSerial(const uint8_t* data, size_t size);
    // Direct USB: the box on its own USB port.
    uint32_t VendorIn(const VendorSetup& setup, uint8_t* reply, uint32_t length, uint32_t& delivered) override;
    uint32_t VendorOut(const VendorSetup& setup, const uint8_t* data, uint32_t length) override;
    // Radio: a request forwarded by a VU Vede Vazi, sub-command in the low
    // byte of setup.value.  `in` tells the direction; `data` is the data
    // stage of a send (request 0x53).
    RadioAnswer Radio(const VendorSetup& setup, bool in, const uint8_t* data, uint32_t length);

private:
    struct Download {
        bool active = false;
        unsigned block = 0;
        uint16_t blocks = 0;
        uint16_t next = 1;
        uint8_t mode = 0;
        std::array<uint8_t, kProgramNameSize> name{};
    };
    struct RadioPending {
        uint8_t ifStatus = 0;  // what the next polls report
        uint8_t answer = 0;
        std::array<uint8_t, kProgramNameSize> name{};
        std::array<uint8_t, 64> memory{};
        std::array<uint8_t, 100> downloadName{};  // RF name bytes 0..99
        uint8_t downloadBlockByte = 0, downloadMode = 0;
        uint16_t downloadBlocks = 0;
        std::array<uint8_t, kDownloadBlockSize> staging{};
        uint8_t stagingParts = 0;
        uint16_t stagingBlock = 0;
    };

    // Commands shared by every form; called with mutex_ held.
    uint8_t ActStart(unsigned program);
    uint8_t ActStop();
    uint8_t ActName(unsigned program, std::array<uint8_t, kProgramNameSize>& name) const;
    void ActRead(uint32_t address, uint8_t* out64) const;
    uint8_t ActWrite(uint32_t address, uint8_t value);
    uint8_t ActLeaveOnline();
    // Answers `ready` (the form's "erased and ready" answer) and starts the
    // download, or answers why not.
    uint8_t ActDownloadStart(unsigned block, uint16_t blocks, uint8_t mode, const uint8_t* name,
                             size_t nameSize, const Fault& fault, uint8_t ready);
    uint8_t ActDownloadBlock(uint16_t number, const uint8_t* data128, uint16_t crc, const Fault& fault);
    void StoreLocked(unsigned block, const uint8_t* name80, const std::vector<uint8_t>& image, uint8_t mode);

    Fault TakeFault(BoxCommand command);
    void Log(BoxCommand command);

    // The arguments of one command, taken from a serial frame or a USB request.
    struct Request {
        uint32_t number = 0;   // program, memory block or download block number
        uint32_t address = 0;  // memory address
        uint8_t value = 0;     // byte to write; download mode
        uint16_t blocks = 0;   // download block count
        uint16_t crc = 0;      // download block CRC
        bool layout11 = false; // the variant-2 layout command
        const uint8_t* data = nullptr;  // download name or block bytes
        size_t size = 0;
    };
    // The reply of the serial and direct USB forms, which carry the same bytes.
    std::vector<uint8_t> DirectReply(BoxCommand command, const Request& request, const Fault& fault);
    std::vector<uint8_t> LayoutReply(const Fault& fault) const;

    // Serial form (VirtualBoxSerial.cpp).
    bool SerialAnswers(BoxCommand command) const;
    std::vector<uint8_t> SerialHandle(BoxCommand command, const std::vector<uint8_t>& frame, const Fault& fault);
    // Direct USB form (VirtualBoxUsb.cpp); buffer is the data stage either way.
    uint32_t UsbRequest(const VendorSetup& setup, bool in, uint8_t* buffer, uint32_t length, uint32_t& delivered);
    // Radio form (VirtualBoxRadio.cpp): fills the reply of an in request
    // (marker already set) or acts on the 34 bytes of a send.
    void RadioHandle(BoxCommand command, const VendorSetup& setup, const uint8_t* packet, const Fault& fault,
                     std::vector<uint8_t>& reply);

    mutable std::mutex mutex_;
    mutable std::condition_variable received_;
    BoxIdentity identity_;
    MemoryLayout layout_;
    std::vector<uint8_t> memory_;
    std::array<ProgramSlot, kProgramCount> slots_{};
    ProgramState state_{};
    bool vanished_ = false;
    bool armed_ = false;  // leave-online or ready check seen: a download may start
    Download download_{};
    uint8_t usbAnswer_ = 0;  // answer of USB request 0x20
    RadioPending radio_{};
    std::map<BoxCommand, std::deque<Fault>> faults_;
    RecentRecord<uint8_t> serialIn_{kRecentSerialBytes};
    std::vector<uint8_t> serialFrame_;   // bytes not yet parsed into a frame
    RecentRecord<VendorRecord> usbIn_{kRecentEntries};
    RecentRecord<BoxCommand> commands_{kRecentEntries};
};

// Applies the wire part of a fault (silence, truncate, patch, replace) to a reply.
void ApplyWireFault(const Fault& fault, std::vector<uint8_t>& reply);

}  // namespace kxsim
