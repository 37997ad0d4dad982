// A fault the virtual box shows once, on request of a test: one reply (or
// one USB request) of a given command goes wrong in a chosen way.  Faults are
// queued per command with VirtualBox::AddFault; each reply of that command
// takes the next one from its queue.
#pragma once

#include <cstdint>
#include <vector>

namespace kxsim {

struct Fault {
    enum class Kind : uint8_t {
        None,      // the reply goes out as usual (a placeholder in a sequence)
        Silence,   // no reply at all; the box did the command.  On USB: no byte is delivered
        Truncate,  // only the first `count` bytes of the reply are sent
        Delay,     // the reply is sent `count` milliseconds late
        Patch,     // byte `offset` of the reply is replaced by `byte`; the box did the command
        Replace,   // the reply is `bytes` instead; the box did the command
        Status,    // the command's own status byte is `byte` (see below)
        RfStatus,  // radio forms: rfStatus is `byte`, the command never reached the box
        Vanish,    // the box vanishes instead of answering: the pty hangs up, USB requests
                   // fail with KXLIB_ERR_DEVICE_NOT_PRESENT from now on
        Fail,      // USB: the request fails with the driver code `code`; the box did nothing
        Misstore,  // a download block is accepted, but its byte `offset` is stored as `byte`
    };

    Kind kind = Kind::None;
    uint32_t count = 0;
    uint32_t offset = 0;
    uint8_t byte = 0;
    uint32_t code = 0;
    std::vector<uint8_t> bytes;

    static Fault None() { return {}; }
    static Fault Silence() { return Make(Kind::Silence); }
    static Fault Truncate(uint32_t keep) { Fault f = Make(Kind::Truncate); f.count = keep; return f; }
    static Fault Delay(uint32_t ms) { Fault f = Make(Kind::Delay); f.count = ms; return f; }
    static Fault Patch(uint32_t at, uint8_t value) { Fault f = Make(Kind::Patch); f.offset = at; f.byte = value; return f; }
    static Fault FirstByte(uint8_t value) { return Patch(0, value); }
    // Radio replies: byte 2 is ifStatus.  Wire only: the box did the command.
    static Fault IfStatus(uint8_t value) { return Patch(2, value); }
    static Fault Replace(std::vector<uint8_t> reply) { Fault f = Make(Kind::Replace); f.bytes = std::move(reply); return f; }
    // The box answers `value` where the command's status goes and does not
    // carry the command out.  Where the status goes, per form:
    //  - serial and direct USB: the status byte of start, stop, program name,
    //    memory write and leave-online (byte 0), of the memory layout (byte 1
    //    in variant 1, byte 31 in variant 2); the download start answer and
    //    the block answer code;
    //  - radio: the poll answer for start, program name, memory write and a
    //    download block; ifStatus of the erase-wait polls for a download
    //    start; ifStatus of the reply for everything else; byte 3 of a poll.
    // Commands without a status byte (serial device information, program
    // state, memory read, variant-0 layout) ignore it.
    // The download steps are the exception to "not carried out": the box
    // acts as its answer says (a start answer equal to the block byte starts
    // the download, block answer 0x01 stores the block, 0x02 ends the
    // transfer, anything else leaves the block unstored).
    static Fault Status(uint8_t value) { Fault f = Make(Kind::Status); f.byte = value; return f; }
    static Fault RfStatus(uint8_t value) { Fault f = Make(Kind::RfStatus); f.byte = value; return f; }
    static Fault Vanish() { return Make(Kind::Vanish); }
    static Fault Fail(uint32_t driverCode) { Fault f = Make(Kind::Fail); f.code = driverCode; return f; }
    // A flash cell that took a wrong value: the block answers as accepted.
    static Fault Misstore(uint32_t at, uint8_t value) { Fault f = Make(Kind::Misstore); f.offset = at; f.byte = value; return f; }

private:
    static Fault Make(Kind kind) { Fault f; f.kind = kind; return f; }
};

// The status a Status fault asks for, or else the command carried out.
template <class Act>
uint8_t StatusOr(const Fault& fault, Act act) {
    return fault.kind == Fault::Kind::Status ? fault.byte : static_cast<uint8_t>(act());
}

}  // namespace kxsim
