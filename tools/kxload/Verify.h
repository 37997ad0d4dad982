// Reading a downloaded program back from the box with its 64-byte memory
// reads and comparing it with what was sent.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kxlib/KxLib.h"

namespace kxload {

struct VerifyOutcome {
    uint32_t code = 0;           // a failed memory read, else 0
    bool stopped = false;        // a stop was asked for before the end
    bool differs = false;        // a byte differs; then the three below tell the first
    uint32_t address = 0;
    uint8_t boxByte = 0;
    uint8_t sentByte = 0;
};

// The download blocks an image of `size` bytes takes.
inline uint32_t DownloadBlockCount(uint32_t size) {
    return static_cast<uint32_t>((uint64_t{size} + KX_DOWNLOAD_BLOCK_SIZE - 1) / KX_DOWNLOAD_BLOCK_SIZE);
}

// The bytes the box stores for an image: the image and the zero bytes that
// pad its last block.
std::vector<uint8_t> SentBytes(const uint8_t* image, uint32_t size);

// Told how many of all bytes were read back so far; false stops the
// comparison (a stop was asked for).
using VerifyProgress = std::function<bool(uint32_t done, uint32_t total)>;

// "verify failed at 0x050085: the box holds 00, the image 4A" for an outcome
// that differs.
std::string VerifyMismatchText(const VerifyOutcome& outcome);

// Compares the box's memory from `start` on with `sent`.
VerifyOutcome VerifyMemory(KxDeviceHandle handle, uint32_t start, const std::vector<uint8_t>& sent,
                           const VerifyProgress& progress);

}  // namespace kxload
