// DownloadKxProgram: the argument checks, the choice of the wire form, and
// the block transfer with its answer table that all forms share.
#include "kxlib/KxDownload.h"

#include <algorithm>
#include <iterator>

#include "kxlib/KxCommandLink.h"
#include "kxlib/KxCrc16.h"

namespace {

// The mode must be one of these eight values; only its low byte is kept in the job.
constexpr uint32_t kAcceptedModes[] = {
    KX_DOWNLOAD_STORE, KX_DOWNLOAD_STORE_AND_START, 5, 6, 13, 14, KX_DOWNLOAD_SERVICE_1, KX_DOWNLOAD_SERVICE_2,
};

// The name field sent when the caller gives no name: one blank.
constexpr uint8_t kBlank[] = {0x20};

// A block is sent again at most this often.
constexpr uint32_t kBlockRepetitions = 3;

enum class KxBlockAction { Accept, End, Repeat, Refuse };

struct KxBlockAnswerRow {
    uint8_t answer;
    KxBlockAction action;
    uint32_t result;  // of a refusal
};

// What the box's answer to a data block means; any other answer refuses the
// block with KXLIB_ERR_DOWNLOAD.
constexpr KxBlockAnswerRow kBlockAnswers[] = {
    {0x01, KxBlockAction::Accept, 0},
    {0x02, KxBlockAction::End, 0},
    {0xF6, KxBlockAction::Refuse, KXLIB_ERR_DOWNLOAD_BLOCK_NR},
    {0xF7, KxBlockAction::Refuse, KXLIB_ERR_DOWNLOAD_BLOCK_NR},
    {0xF9, KxBlockAction::Repeat, 0},
    {0xFB, KxBlockAction::Repeat, 0},
    {0xFF, KxBlockAction::Repeat, 0},
};

// Its answer byte is never compared. It is returned for every answer missing from kBlockAnswers,
// 0x00 included.
constexpr KxBlockAnswerRow kOtherBlockAnswer{0x00, KxBlockAction::Refuse, KXLIB_ERR_DOWNLOAD};

const KxBlockAnswerRow& BlockAnswerRow(uint8_t answer) {
    const auto* row = std::find_if(std::begin(kBlockAnswers), std::end(kBlockAnswers),
                                   [answer](const KxBlockAnswerRow& r) { return r.answer == answer; });
    return row != std::end(kBlockAnswers) ? *row : kOtherBlockAnswer;
}

// Block `number` (1-based) of the image, padded with 0x00.
void FillBlock(const KxDownloadJob& job, uint32_t number, KxDownloadBlock& block) {
    // Example with 128-byte blocks and a 300-byte image: block 3 starts at 256, copies min(128,
    // 44) = 44 bytes and leaves the other 84 bytes 0. Since number is 1 .. blockCount, first stays
    // below the image size and the subtraction cannot wrap.
    const size_t first = size_t{number - 1} * kKxDownloadBlockSize;
    const size_t count = std::min<size_t>(kKxDownloadBlockSize, job.image.size() - first);
    block.fill(0);
    std::copy_n(job.image.begin() + static_cast<std::ptrdiff_t>(first), count, block.begin());
}

// Checks 3 to 6 of the download, in their order; fills the job.
uint32_t CheckArguments(uint32_t memoryBlock, const uint8_t* data, uint32_t size, uint32_t mode, const char* name,
                        uint32_t nameLength, KxDownloadJob& job) {
    // The checks run in a fixed order (mode, memory block, data pointer, size), so the caller
    // hears of the first one that fails.
    if (std::find(std::begin(kAcceptedModes), std::end(kAcceptedModes), mode) == std::end(kAcceptedModes)) {
        return KXLIB_ERR_DOWNLOAD_WRONG_PARAMETER;
    }
    if (memoryBlock >= kKxProgramCount) {
        return KXLIB_ERR_DOWNLOAD_WRONG_MEM_BLOCK;
    }
    if (data == nullptr) {
        return KXLIB_ERR_INVALID_PARAM;
    }
    // Counted in 64 bits: a size near 4 GiB must not wrap round to no blocks.
    const uint64_t blocks = (uint64_t{size} + kKxDownloadBlockSize - 1) / kKxDownloadBlockSize;
    // A size of 0 gives 0 blocks; a size of 129 gives (129 + 127) / 128 = 2.
    if (blocks == 0) {
        return KXLIB_ERR_DOWNLOAD_DATA_SIZE_IS_NULL;
    }
    // With 128-byte blocks, the largest image let through is 65519 × 128 = 8,386,432 bytes.
    if (blocks > kKxDownloadMaxBlocks) {
        return KXLIB_ERR_DOWNLOAD_DATA_SIZE_TOO_BIG;
    }
    job.memoryBlock = static_cast<uint8_t>(memoryBlock);
    job.mode = static_cast<uint8_t>(mode);
    // blocks is at most 65519 here, so it fits in 16 bits.
    job.blockCount = static_cast<uint16_t>(blocks);
    job.image = std::span<const uint8_t>(data, size);
    // A null name or a zero length leaves job.name empty, so the start sends the single blank; a
    // longer name is cut to kKxDownloadNameSize bytes.
    if (name != nullptr && nameLength != 0) {
        job.name = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(name),
                                            std::min(nameLength, kKxDownloadNameSize));
    }
    return 0;
}

}  // namespace

std::span<const uint8_t> KxDownloadNameField(const KxDownloadJob& job) {
    return job.name.empty() ? std::span<const uint8_t>(kBlank) : job.name;
}

uint32_t EvaluateKxStartAnswer(uint8_t answer, uint8_t ready) {
    return answer == ready ? 0 : LookupKxStatus(kKxStartAnswers, answer);
}

namespace {

// Tells the caller how far the transfer is; true when it asks to stop.
bool ReportProgress(const KxDownloadJob& job, uint32_t accepted) {
    // Without a callback, the transfer never stops early.
    return job.progress != nullptr && job.progress(job.progressContext, accepted, job.blockCount) != 0;
}

}  // namespace

uint32_t RunKxBlockTransfer(KxDeviceSlot& slot, const KxDownloadJob& job, KxBlockExchange exchange) {
    uint32_t accepted = 0;
    KxDownloadBlock block{};
    // The first report, with 0 accepted, lets the caller cancel before any block is sent.
    if (ReportProgress(job, accepted)) {
        return KXLIB_ERR_CANCELED;
    }
    for (uint32_t number = 1; number <= job.blockCount; ++number) {
        FillBlock(job, number, block);
        // The CRC covers all of the padded block and is computed once; every repeat reuses it.
        const uint16_t crc = KxCrc16(block);
        // sent counts the sends of the current block. A repeat answer to sends 1, 2 and 3 sends
        // the block again; one to send 4 ends the transfer, so a block goes out at most four
        // times.
        for (uint32_t sent = 1;; ++sent) {
            uint8_t answer = 0;
            // A transport error ends the transfer at once, without a repeat.
            const uint32_t result = exchange(slot, static_cast<uint16_t>(number), block, crc, answer);
            if (result != 0) {
                return result;
            }
            const KxBlockAnswerRow& row = BlockAnswerRow(answer);
            if (row.action == KxBlockAction::Accept) {
                ++accepted;
                // A stop asked for with the last block comes too late to matter.
                if (ReportProgress(job, accepted) && accepted < job.blockCount) {
                    return KXLIB_ERR_CANCELED;
                }
                break;
            }
            if (row.action == KxBlockAction::End) {
                // The box has ended the download. That succeeds only when every block was already
                // accepted; an end answer while block 6 of 6 is pending (5 accepted) gives
                // KXLIB_ERR_DOWNLOAD_DATA_SIZE.
                return accepted == job.blockCount ? 0 : KXLIB_ERR_DOWNLOAD_DATA_SIZE;
            }
            if (row.action == KxBlockAction::Refuse) {
                return row.result;
            }
            if (sent > kBlockRepetitions) {
                return KXLIB_ERR_DOWNLOAD_BLOCK;
            }
        }
    }
    // Reached once the last block was accepted.
    return 0;
}

uint32_t DownloadKxProgram(KxDeviceHandle handle, uint32_t memoryBlock, const uint8_t* data, uint32_t size,
                           uint32_t mode, const char* name, uint32_t nameLength) {
    return DownloadKxProgramEx(handle, memoryBlock, data, size, mode, name, nameLength, nullptr, nullptr);
}

uint32_t DownloadKxProgramEx(KxDeviceHandle handle, uint32_t memoryBlock, const uint8_t* data, uint32_t size,
                             uint32_t mode, const char* name, uint32_t nameLength, KxProgressFn progress,
                             void* context) {
    // RunKxCommand calls the checks callable, which fills the job, before it dispatches. The two
    // command callables capture the job by reference and read what the checks stored.
    KxDownloadJob job;
    job.progress = progress;
    job.progressContext = context;
    return RunKxCommand(
        handle, kKxProgramCommandTypes,
        [&] { return CheckArguments(memoryBlock, data, size, mode, name, nameLength, job); },
        [&](KxDeviceSlot& slot, KxCommandForm form) {
            // The serial and the direct form share this callable; the radio form has its own.
            return form == KxCommandForm::Serial ? DownloadKxOverSerial(slot, job)
                                                 : DownloadKxOverDirectUsb(slot, job);
        },
        [&](KxDeviceSlot& slot) { return DownloadKxOverRf(slot, job); });
}
