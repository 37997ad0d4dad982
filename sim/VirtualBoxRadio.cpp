// The radio form: sub-commands forwarded by a VU Vede Vazi.  Every reply is
// marker (~sub-command), rfStatus, ifStatus, payload; its length follows the
// request code (0x50: 5, 0x51: 43, 0x52: 35 bytes).  Results the box produces
// later (start, program name, memory read and write, download steps) are
// reported by the polls (sub-command 0x20): DF, rfStatus, ifStatus, answer.
#include <algorithm>
#include <cstring>

#include "sim/VirtualBox.h"

namespace kxsim {

namespace {

// Three parts (0x83..0x85) carry 102 block bytes, and 0x86 carries the last 26 plus the CRC: 3 *
// 34 + 26 = 128.
constexpr size_t kRadioPacket = 34;  // data of every send (request 0x53)

// The direction picks the table, so the same sub-command can mean different things in and out.
// Several sub-commands share one command, and RadioHandle tells them apart by sub.
BoxCommand RadioCommand(uint8_t sub, bool in) {
    if (in) {
        switch (sub) {
        case 0x05: return BoxCommand::RadioScan;
        case 0x03: return BoxCommand::ProgramState;
        case 0x10: return BoxCommand::MemoryLayout;
        case 0x52:
        case 0x53:
        case 0x54: return BoxCommand::StartProgram;
        case 0x58: return BoxCommand::StopProgram;
        case 0x70: return BoxCommand::ProgramName;
        case 0x71:
        case 0x72: return BoxCommand::ProgramNameFetch;
        case 0x77:
        case 0x78: return BoxCommand::ReadMemoryFetch;
        case 0x20: return BoxCommand::RadioPoll;
        case 0x87: return BoxCommand::RadioReady;
        default: return BoxCommand::Unknown;
        }
    }
    switch (sub) {
    case 0x76: return BoxCommand::ReadMemory;
    case 0x79: return BoxCommand::WriteMemory;
    case 0x80:
    case 0x81: return BoxCommand::RadioDownloadName;
    case 0x82: return BoxCommand::DownloadStart;
    case 0x83:
    case 0x84:
    case 0x85: return BoxCommand::RadioBlockPart;
    case 0x86: return BoxCommand::DownloadBlock;
    default: return BoxCommand::Unknown;
    }
}

void PutU32(uint8_t* at, uint32_t value) {
    // Little-endian: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// 0x01 (done) becomes ifStatus 0; a refusal is reported as it is.
uint8_t IfStatusOf(uint8_t status) { return status == 0x01 ? 0x00 : status; }

}  // namespace

// Every request other than 0x51 and 0x52, 0x50 included, gets the 5-byte reply.
uint32_t RadioReplyLength(uint8_t request) {
    switch (request) {
    case 0x51: return 43;
    case 0x52: return 35;
    default: return 5;
    }
}

RadioAnswer VirtualBox::Radio(const VendorSetup& setup, bool in, const uint8_t* data, uint32_t length) {
    RadioAnswer answer;
    const uint8_t sub = static_cast<uint8_t>(setup.value);
    std::lock_guard lock(mutex_);
    // The request is recorded and logged before the vanish check, so tests see requests that a
    // vanished box ignored.
    usbIn_.Add(MakeVendorRecord(setup, in, data, length, true));

    const BoxCommand command = RadioCommand(sub, in);
    Log(command);
    if (vanished_ || command == BoxCommand::Unknown) {
        answer.answered = false;
        return answer;
    }
    // Vanish and Fail end here before any state changes; Fail returns the driver code with no
    // reply bytes. Delay only sets the delay, and the request is handled as usual.
    const Fault fault = TakeFault(command);
    switch (fault.kind) {
    case Fault::Kind::Vanish: answer.answered = false; return answer;
    case Fault::Kind::Fail: answer.result = fault.code; return answer;
    case Fault::Kind::Delay: answer.delayMs = fault.count; break;
    default: break;
    }

    // Sends (in false) get an empty reply; only in requests carry the marker and status bytes.
    std::vector<uint8_t> reply(in ? RadioReplyLength(setup.request) : 0, 0);
    if (in) reply[0] = static_cast<uint8_t>(~sub);
    // The handler is skipped, so an RfStatus fault changes no box state.
    if (fault.kind == Fault::Kind::RfStatus) {
        // The radio lost the request: the box never saw it.
        if (in) reply[1] = fault.byte;
        answer.reply = std::move(reply);
        return answer;
    }
    // Sends carry 34 bytes; a shorter data stage reads as zeros.
    uint8_t packet[kRadioPacket] = {};
    if (!in && data) std::memcpy(packet, data, length < kRadioPacket ? length : kRadioPacket);
    RadioHandle(command, setup, packet, fault, reply);
    // Wire faults apply after the handler, so a silenced or truncated reply still leaves the
    // command's effects in place.
    ApplyWireFault(fault, reply);
    answer.reply = std::move(reply);
    return answer;
}

void VirtualBox::RadioHandle(BoxCommand command, const VendorSetup& setup, const uint8_t* packet,
                             const Fault& fault, std::vector<uint8_t>& reply) {
    const uint8_t sub = static_cast<uint8_t>(setup.value);
    // Sets ifStatus of the reply (in requests) ...
    auto setIfStatus = [&](uint8_t status) {
        if (reply.size() > 2) reply[2] = status;
    };
    // ... or what the next polls report.
    auto setPoll = [&](uint8_t ifStatus, uint8_t pollAnswer) {
        radio_.ifStatus = ifStatus;
        radio_.answer = pollAnswer;
    };
    auto payload = [&](const uint8_t* bytes, size_t size) {
        // The payload starts at byte 3 and is cut to fit, so a 35-byte reply takes 32 payload
        // bytes.
        std::memcpy(reply.data() + 3, bytes, std::min(size, reply.size() - 3));
    };

    switch (command) {
    case BoxCommand::RadioScan: {
        uint8_t scan[32] = {};
        const auto info = DeviceInfoBytes(identity_);
        // Bytes 0..12 come from device info bytes 1..13, the three values follow at 13, 17 and 21,
        // and bytes 25..31 stay zero.
        std::memcpy(scan, &info[1], 13);  // three serial numbers, extra byte
        PutU32(scan + 13, identity_.furtherValue);
        PutU32(scan + 17, identity_.firmwareVersion);
        PutU32(scan + 21, identity_.secondVersion);
        setIfStatus(StatusOr(fault, [] { return 0; }));
        payload(scan, sizeof scan);
        break;
    }
    case BoxCommand::ProgramState: {
        const uint8_t state[2] = {state_.mode, state_.program};
        setIfStatus(StatusOr(fault, [] { return 0; }));
        payload(state, sizeof state);
        break;
    }
    case BoxCommand::MemoryLayout: {
        const auto layout = layout_.Bytes();
        setIfStatus(StatusOr(fault, [] { return 0; }));
        payload(layout.data(), layout.size());
        break;
    }
    // Sub-commands 0x52..0x54 start programs 0..2. The result goes to the next polls, not this
    // reply.
    case BoxCommand::StartProgram: setPoll(0, StatusOr(fault, [&] { return ActStart(sub - 0x52u); })); break;
    // Stop is answered at once in ifStatus, with done turned into 0.
    case BoxCommand::StopProgram: setIfStatus(StatusOr(fault, [&] { return IfStatusOf(ActStop()); })); break;
    case BoxCommand::ProgramName:
        // The program comes from setup.index. The name is kept for the fetches: 0x71 takes bytes
        // 0..39 and 0x72 takes bytes 40..79.
        setPoll(0, StatusOr(fault, [&] { return ActName(setup.index, radio_.name); }));
        break;
    case BoxCommand::ProgramNameFetch:
        setIfStatus(StatusOr(fault, [] { return 0; }));
        payload(radio_.name.data() + (sub == 0x71 ? 0 : 40), 40);
        break;
    case BoxCommand::ReadMemory:
        setPoll(0, StatusOr(fault, [&] {
                    // The address is packet bytes 0..2, little-endian. The poll then answers 1,
                    // and fetch 0x77 returns bytes 0..31 while 0x78 returns bytes 32..63.
                    ActRead(packet[0] | packet[1] << 8 | packet[2] << 16, radio_.memory.data());
                    return 1;
                }));
        break;
    case BoxCommand::ReadMemoryFetch:
        setIfStatus(StatusOr(fault, [] { return 0; }));
        payload(radio_.memory.data() + (sub == 0x77 ? 0 : 32), 32);
        break;
    case BoxCommand::WriteMemory:
        setPoll(0, StatusOr(fault, [&] { return ActWrite(packet[0] | packet[1] << 8 | packet[2] << 16, packet[3]); }));
        break;
    case BoxCommand::RadioPoll:
        // Polls only read radio_, so they repeat the last result until another command sets it. A
        // Status fault changes the answer byte only.
        setIfStatus(radio_.ifStatus);
        reply[3] = StatusOr(fault, [&] { return radio_.answer; });
        break;
    case BoxCommand::RadioReady:
        // Only an online box is armed. A running one answers 0xED and stays unarmed.
        setIfStatus(StatusOr(fault, [&] { return state_.mode != 0 ? 0xED : ActLeaveOnline(); }));
        break;
    case BoxCommand::RadioDownloadName:
        // The 100 name bytes arrive in three sends: 0x80 carries bytes 0..31 after the block and
        // mode bytes (count in setup.index), 0x81 carries 32..65, and 0x82 carries 66..99.
        if (sub == 0x80) {
            radio_.downloadBlockByte = packet[0];
            radio_.downloadMode = packet[1];
            radio_.downloadBlocks = setup.index;
            std::memcpy(radio_.downloadName.data(), packet + 2, 32);
        } else {
            std::memcpy(radio_.downloadName.data() + 32, packet, 34);
        }
        setPoll(0, radio_.downloadBlockByte < kProgramCount ? 0x00 : 0xFF);
        break;
    case BoxCommand::DownloadStart: {
        std::memcpy(radio_.downloadName.data() + 66, packet, 34);
        // Over radio "erased and ready" is ifStatus 0 in the erase-wait polls.
        const uint8_t status = ActDownloadStart(radio_.downloadBlockByte, radio_.downloadBlocks, radio_.downloadMode,
                                                radio_.downloadName.data(), kProgramNameSize, fault, 0x00);
        // The start's answer is reported as the poll's ifStatus, so 0 means erased and ready. Only
        // the first 80 name bytes reach ActDownloadStart.
        setPoll(status, 0);
        break;
    }
    case BoxCommand::RadioBlockPart: {
        const unsigned part = sub - 0x83u;
        // A new block index clears the mask, and each part sets its bit. Parts 0x83, 0x84 and 0x85
        // of one block give 0x07.
        if (radio_.stagingBlock != setup.index) radio_.stagingParts = 0;
        radio_.stagingBlock = setup.index;
        radio_.stagingParts |= static_cast<uint8_t>(1u << part);
        std::memcpy(radio_.staging.data() + part * kRadioPacket, packet, kRadioPacket);
        setPoll(0, 0);
        break;
    }
    case BoxCommand::DownloadBlock: {
        // The last 26 data bytes go in at offset 102, and the CRC is packet bytes 26..27,
        // little-endian. The mask is cleared so the next block needs all three parts again.
        std::memcpy(radio_.staging.data() + 3 * kRadioPacket, packet, 26);
        const uint16_t crc = static_cast<uint16_t>(packet[26] | packet[27] << 8);
        const bool whole = radio_.stagingBlock == setup.index && radio_.stagingParts == 0x07;
        radio_.stagingParts = 0;
        // A block with a part missing is asked for again, as a bad CRC is.
        const Fault missing = whole ? fault : Fault::Status(0xFB);
        // An explicit Status fault still wins over the missing-part answer.
        setPoll(0, ActDownloadBlock(setup.index, radio_.staging.data(), crc,
                                    fault.kind == Fault::Kind::Status ? fault : missing));
        break;
    }
    default: break;
    }
}

}  // namespace kxsim
