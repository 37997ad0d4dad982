// The serial form: frames of 1 to 134 bytes, each answered by a reply of
// fixed length.  Bytes that start no known frame are dropped one at a time,
// so the box finds the next frame after line noise.
#include <cstring>

#include "sim/VirtualBox.h"

namespace kxsim {

namespace {

// The two F3 frames; CutKnownFrame picks the block length when the second byte is AA, and the
// start length otherwise.
constexpr size_t kStartFrameLength = 85;
constexpr size_t kBlockFrameLength = 134;

// NeedMore keeps the bytes for later, Drop discards the first byte, and Frame consumes length
// bytes as command.
struct FrameCut {
    enum What { NeedMore, Drop, Frame } what = NeedMore;
    size_t length = 0;
    BoxCommand command = BoxCommand::Unknown;
};

FrameCut Frame(size_t length, BoxCommand command) { return {FrameCut::Frame, length, command}; }

// Frames whose bytes after the first are fixed: a mismatch drops the first byte.
FrameCut FixedFrame(const uint8_t* bytes, size_t available, const uint8_t* expected, size_t length,
                    BoxCommand command) {
    // Only the bytes already there are compared, so a matching prefix waits for more. E.g. A1 'k'
    // 'y' against tavo: n is 3, 'y' mismatches, and only A1 is dropped.
    const size_t n = available < length ? available : length;
    if (std::memcmp(bytes, expected, n) != 0) return {FrameCut::Drop};
    return n < length ? FrameCut{} : Frame(length, command);
}

FrameCut CutKnownFrame(const uint8_t* b, size_t n) {
    static const uint8_t lumic[] = {0xD2, 0x00, 0x00};
    static const uint8_t lim[] = {0x04, 0x04};
    // A1 followed by the 13 characters "kx-Tavo-ON-V1".
    static const uint8_t tavo[] = {0xA1, 'k', 'x', '-', 'T', 'a', 'v', 'o', '-', 'O', 'N', '-', 'V', '1'};

    if (n == 0) return {};
    switch (b[0]) {
    case 0xD2: return FixedFrame(b, n, lumic, sizeof lumic, BoxCommand::LumicProbe);
    case 0x04: return FixedFrame(b, n, lim, sizeof lim, BoxCommand::LimProbe);
    case 0xA1: return FixedFrame(b, n, tavo, sizeof tavo, BoxCommand::TavoProbe);
    // The F0 command depends on the second byte, so one byte alone waits.
    case 0xF0: return n < 2 ? FrameCut{} : Frame(2, F0Command(b[1]));
    // These lengths hold without any check of content; a frame longer than the bytes present is
    // turned into NeedMore by CutFrame.
    case 0xF4: return Frame(2, BoxCommand::StartProgram);
    case 0xF8: return Frame(1, BoxCommand::StopProgram);
    case 0xFA: return Frame(2, BoxCommand::ProgramName);
    case 0xF6: return Frame(4, BoxCommand::ReadMemory);
    case 0xF7: return Frame(5, BoxCommand::WriteMemory);
    case 0xF3:
        if (n < 2) return {};
        return b[1] == 0xAA ? Frame(kBlockFrameLength, BoxCommand::DownloadBlock)
                            : Frame(kStartFrameLength, BoxCommand::DownloadStart);
    default: return {FrameCut::Drop};
    }
}

// The frame at the start of `b`, once all its bytes have come.
FrameCut CutFrame(const uint8_t* b, size_t n) {
    const FrameCut cut = CutKnownFrame(b, n);
    // E.g. F6 01 is a 4-byte ReadMemory with only 2 bytes present, so the result is NeedMore and
    // the bytes stay buffered.
    return cut.what == FrameCut::Frame && cut.length > n ? FrameCut{} : cut;
}

// Little-endian: 34 12 05 gives 0x051234.
uint32_t Address24(const uint8_t* bytes) { return bytes[0] | bytes[1] << 8 | bytes[2] << 16; }

}  // namespace

// A command outside the set is still cut and logged, but it gets no reply; a kind not listed
// answers nothing.
bool VirtualBox::SerialAnswers(BoxCommand command) const {
    switch (identity_.kind) {
    case BoxKind::LumicInterface: return command == BoxCommand::LumicProbe;
    case BoxKind::TavoInterfaceLim:
        return command == BoxCommand::LumicProbe || command == BoxCommand::LimProbe ||
               command == BoxCommand::DeviceInfo || command == BoxCommand::ProgramState ||
               command == BoxCommand::MemoryLayout;
    case BoxKind::TavoInterface:
        return command != BoxCommand::LumicProbe && command != BoxCommand::LimProbe &&
               command != BoxCommand::Unknown;
    }
    return false;
}

std::vector<SerialReply> VirtualBox::FeedSerial(const uint8_t* data, size_t size) {
    std::vector<SerialReply> replies;
    std::lock_guard lock(mutex_);
    // Bytes are recorded and waiters are woken before the vanish check, so input to a vanished box
    // is still recorded, but it is neither buffered nor answered.
    serialIn_.Add(data, size);
    received_.notify_all();
    if (vanished_) return replies;
    serialFrame_.insert(serialFrame_.end(), data, data + size);

    // The consumed prefix is erased once at the end, so a frame split over calls stays at the
    // front. E.g. 00 F8 F6 01 drops 00, handles F8 and keeps F6 01.
    size_t pos = 0;
    for (;;) {
        const FrameCut cut = CutFrame(serialFrame_.data() + pos, serialFrame_.size() - pos);
        if (cut.what == FrameCut::NeedMore) break;
        if (cut.what == FrameCut::Drop) {
            ++pos;
            continue;
        }
        const std::vector<uint8_t> frame(serialFrame_.begin() + pos, serialFrame_.begin() + pos + cut.length);
        pos += cut.length;
        Log(cut.command);
        // The layout command of another variant than the firmware's is not known to it.
        const bool otherLayout = cut.command == BoxCommand::MemoryLayout &&
                                 (frame[1] == 0x11) != (LayoutVariant(identity_.firmwareVersion) == 2);
        if (!SerialAnswers(cut.command) || otherLayout) continue;

        const Fault fault = TakeFault(cut.command);
        if (fault.kind == Fault::Kind::Vanish) {
            // Bytes still buffered are discarded, including later frames of this chunk.
            replies.push_back({{}, 0, true});
            serialFrame_.clear();
            return replies;
        }
        SerialReply reply;
        reply.bytes = SerialHandle(cut.command, frame, fault);
        ApplyWireFault(fault, reply.bytes);
        if (fault.kind == Fault::Kind::Delay) reply.delayMs = fault.count;
        // A reply left without bytes is not sent at all.
        if (!reply.bytes.empty()) replies.push_back(std::move(reply));
    }
    serialFrame_.erase(serialFrame_.begin(), serialFrame_.begin() + pos);
    return replies;
}

std::vector<uint8_t> VirtualBox::SerialHandle(BoxCommand command, const std::vector<uint8_t>& frame,
                                              const Fault& fault) {
    Request request;
    switch (command) {
    case BoxCommand::LumicProbe: return {0xD2};
    case BoxCommand::LimProbe: return {0xFB};
    case BoxCommand::TavoProbe: {
        const uint32_t v = identity_.firmwareVersion;
        // 5E, then the firmware version low byte first: 0x00320001 gives 5E 01 00 32 00.
        return {0x5E, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    }
    case BoxCommand::MemoryLayout: request.layout11 = frame[1] == 0x11; break;
    case BoxCommand::StartProgram:
    case BoxCommand::ProgramName: request.number = frame[1]; break;
    case BoxCommand::ReadMemory: request.address = Address24(&frame[1]); break;
    case BoxCommand::WriteMemory:
        request.address = Address24(&frame[1]);
        request.value = frame[4];
        break;
    // The number is at [1], the block count little-endian at [2..3], a byte at [4], and the name
    // from [5].
    case BoxCommand::DownloadStart:
        request.number = frame[1];
        request.blocks = static_cast<uint16_t>(frame[2] | frame[3] << 8);
        request.value = frame[4];
        request.data = &frame[5];
        request.size = kProgramNameSize;
        break;
    case BoxCommand::DownloadBlock: {
        // F3 AA, then the block number at [2..3], data from [4], and the checksum little-endian at
        // [132..133].
        request.number = static_cast<uint16_t>(frame[2] | frame[3] << 8);
        request.data = &frame[4];
        request.size = kDownloadBlockSize;
        request.crc = static_cast<uint16_t>(frame[132] | frame[133] << 8);
        // The block answer carries the block number behind the code.
        std::vector<uint8_t> reply = DirectReply(command, request, fault);
        reply.push_back(frame[2]);
        reply.push_back(frame[3]);
        return reply;
    }
    default: break;
    }
    return DirectReply(command, request, fault);
}

}  // namespace kxsim
