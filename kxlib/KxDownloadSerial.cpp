// The download to a Tavo Interface on a COM port: an 85-byte start frame,
// the start answer, then 134-byte data block frames each answered by 3 bytes.
#include <algorithm>
#include <array>

#include "kxlib/KxDownload.h"
#include "kxlib/KxSerialLink.h"

namespace {

// Both the start frame and every data block frame begin with this byte; the block frame tells
// itself apart by the 0xAA that follows.
constexpr uint8_t kDownloadFrame = 0xF3;
constexpr uint8_t kBlockFrame = 0xAA;  // second byte of a data block frame
// Start frame layout: byte 0 is 0xF3, byte 1 the memory block, bytes 2 and 3 the block count, byte
// 4 the mode, and the name from byte 5 on. The frame is zero-filled, so any bytes after the name
// stay 0.
constexpr size_t kStartFrameSize = 85;
constexpr size_t kStartNameOffset = 5;
// 134 = 4 header bytes (0xF3, 0xAA, two-byte block number) + 128 data bytes + 2 CRC bytes.
constexpr size_t kBlockFrameSize = 134;
constexpr size_t kBlockDataOffset = 4;
constexpr uint32_t kBlockAnswerSize = 3;

// The erase takes a while: up to 60 one-byte reads of at most 200 ms each.
constexpr uint32_t kStartAnswerReads = 60;
constexpr uint32_t kBlockAnswerTimeoutMs = 10000;

// Writes low byte first, so the value 0x0102 goes out as 02 01.
void PutWord(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

uint32_t SendStartFrame(KxDeviceSlot& slot, const KxDownloadJob& job) {
    std::array<uint8_t, kStartFrameSize> frame{};
    frame[0] = kDownloadFrame;
    frame[1] = job.memoryBlock;
    PutWord(&frame[2], job.blockCount);
    frame[4] = job.mode;
    const std::span<const uint8_t> name = KxDownloadNameField(job);
    std::copy(name.begin(), name.end(), frame.begin() + kStartNameOffset);
    return KxComWrite(&slot, frame.size(), frame.data());
}

// Each failed one-byte read counts toward the limit of 60. The first byte that arrives decides the
// result, even when it reports an error. After 60 failed reads the result is KXLIB_ERR_READ_COM.
uint32_t WaitForStartAnswer(KxDeviceSlot& slot, const KxDownloadJob& job) {
    for (uint32_t read = 0; read < kStartAnswerReads; ++read) {
        uint8_t answer = 0;
        if (KxComRead(&slot, 1, &answer, 0) == 0) {
            return EvaluateKxStartAnswer(answer, job.memoryBlock);
        }
    }
    return KXLIB_ERR_READ_COM;
}

// The frame is not zero-initialised because every one of its 134 bytes is written below. Only the
// first of the three answer bytes goes back in `answer`. It is set even when the read fails, and
// is then 0 from the zeroed reply.
uint32_t ExchangeBlock(KxDeviceSlot& slot, uint16_t number, const KxDownloadBlock& block, uint16_t crc,
                       uint8_t& answer) {
    std::array<uint8_t, kBlockFrameSize> frame;
    frame[0] = kDownloadFrame;
    frame[1] = kBlockFrame;
    PutWord(&frame[2], number);
    std::copy(block.begin(), block.end(), frame.begin() + kBlockDataOffset);
    PutWord(&frame[kBlockDataOffset + block.size()], crc);
    const uint32_t written = KxComWrite(&slot, frame.size(), frame.data());
    if (written != 0) {
        return written;
    }
    std::array<uint8_t, kBlockAnswerSize> reply{};
    const uint32_t read = KxComRead(&slot, reply.size(), reply.data(), kBlockAnswerTimeoutMs);
    answer = reply[0];
    return read;
}

}  // namespace

// Steps stop at the first non-zero result. The start frame goes out only after PrepareKxDownload
// has run, and the blocks only after the box's start answer was accepted.
uint32_t DownloadKxOverSerial(KxDeviceSlot& slot, const KxDownloadJob& job) {
    uint32_t result = PrepareKxDownload(&slot);
    if (result == 0) {
        result = SendStartFrame(slot, job);
    }
    if (result == 0) {
        result = WaitForStartAnswer(slot, job);
    }
    if (result != 0) {
        return result;
    }
    return RunKxBlockTransfer(slot, job, ExchangeBlock);
}
