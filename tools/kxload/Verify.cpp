#include "tools/kxload/Verify.h"

#include <algorithm>
#include <cstdio>


namespace kxload {

// The size is rounded up to whole download blocks, with zero padding. A size of one block plus one
// byte gives two blocks; a size of 0 gives no bytes. The image must hold `size` bytes.
std::vector<uint8_t> SentBytes(const uint8_t* image, uint32_t size) {
    std::vector<uint8_t> sent(uint64_t{DownloadBlockCount(size)} * KX_DOWNLOAD_BLOCK_SIZE, 0x00);
    std::copy_n(image, size, sent.begin());
    return sent;
}

std::string VerifyMismatchText(const VerifyOutcome& outcome) {
    char message[128];
    std::snprintf(message, sizeof message, "verify failed at 0x%06X: the box holds %02X, the image %02X",
                  outcome.address, outcome.boxByte, outcome.sentByte);
    return message;
}

VerifyOutcome VerifyMemory(KxDeviceHandle handle, uint32_t start, const std::vector<uint8_t>& sent,
                           const VerifyProgress& progress) {
    VerifyOutcome outcome;
    const auto total = static_cast<uint32_t>(sent.size());
    // Progress is reported before each read, with the bytes compared so far.
    for (size_t offset = 0; offset < sent.size(); offset += KX_MEMORY_DATA_SIZE) {
        if (!progress(static_cast<uint32_t>(offset), total)) {
            outcome.stopped = true;
            return outcome;
        }
        uint8_t box[KX_MEMORY_DATA_SIZE] = {};
        const auto address = static_cast<uint32_t>(start + offset);
        // A failed read records the start address of that chunk.
        outcome.code = GetKxMemoryData(handle, box, sizeof box, address);
        if (outcome.code != 0) {
            outcome.address = address;
            return outcome;
        }
        // The last chunk is shorter when the size is not a whole number of chunks, and only that
        // many bytes are compared.
        const size_t count = std::min<size_t>(KX_MEMORY_DATA_SIZE, sent.size() - offset);
        const auto* expected = sent.data() + offset;
        const auto mismatch = std::mismatch(box, box + count, expected);
        if (mismatch.first != box + count) {
            outcome.differs = true;
            // The first differing byte's address is the chunk's address plus its index within the
            // chunk.
            outcome.address = address + static_cast<uint32_t>(mismatch.first - box);
            outcome.boxByte = *mismatch.first;
            outcome.sentByte = *mismatch.second;
            return outcome;
        }
    }
    // The answer of this last call is not looked at, since the comparison is already over.
    progress(total, total);
    return outcome;
}

}  // namespace kxload
