/*
 * Keeps track of which bytes of the image one read has written, page by page, so that each page is
 * set to 0xFF only when it is first written and overlapping records can be counted. Store
 * allocates and fills every page its range spans before it marks bits and copies bytes. FillGaps
 * then covers the pages no record reached within the final range.
 */
#include "image/ImagePages.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

ImagePages::ImagePages(uint8_t* image, uint32_t imageSize)
    : image_(image),
      imageSize_(imageSize),
      written_((static_cast<uint64_t>(imageSize) + kPageSize - 1) / kPageSize) {}

// The first write into a page fills it with 0xFF, so that its gaps read as
// unprogrammed Flash.
bool ImagePages::Touch(uint32_t page) {
    if (written_[page]) return true;
    written_[page].reset(new (std::nothrow) uint64_t[kWordsPerPage]());
    if (!written_[page]) return false;
    const uint64_t start = uint64_t{page} * kPageSize;
    // The last page may be shorter than kPageSize, so the fill stops at imageSize.
    std::memset(image_ + start, 0xFF, std::min<uint64_t>(kPageSize, imageSize_ - start));
    return true;
}

bool ImagePages::Store(uint32_t address, const uint8_t* bytes, uint32_t count) {
    const uint32_t last = address + count - 1;
    // Every page is made ready before any bit is marked, so a failed allocation copies no bytes
    // and marks no bits.
    for (uint32_t page = address / kPageSize; page <= last / kPageSize; ++page)
        if (!Touch(page)) return false;
    MarkWritten(address, count);
    std::memcpy(image_ + address, bytes, count);
    return true;
}

void ImagePages::MarkWritten(uint32_t address, uint32_t count) {
    while (count > 0) {
        const uint32_t offset = address % kPageSize;
        const uint32_t bit = offset % 64;
        // Each step covers at most the rest of one 64-bit word: address 0x1003C with count 10
        // takes bits 60 to 63 first, then 6 bits of the next word.
        const uint32_t bits = std::min(count, 64 - bit);
        // A full word needs its own mask, because shifting 1 by 64 is undefined.
        const uint64_t mask = (bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1) << bit;
        uint64_t& word = written_[address / kPageSize][offset / 64];
        if (const uint64_t twice = word & mask; twice != 0) {
            bytesWrittenTwice_ += static_cast<uint32_t>(std::popcount(twice));
            // address - bit is the address of the word's bit 0, so the lowest overlapping bit
            // gives the lowest address written twice in this word.
            lowestWrittenTwice_ =
                std::min(lowestWrittenTwice_, address - bit + static_cast<uint32_t>(std::countr_zero(twice)));
        }
        word |= mask;
        address += bits;
        count -= bits;
    }
}

void ImagePages::FillGaps(uint32_t first, uint32_t last) {
    for (uint32_t page = first / kPageSize; page <= last / kPageSize; ++page) {
        if (written_[page]) continue;  // filled when first written
        const uint64_t start = uint64_t{page} * kPageSize;
        std::memset(image_ + start, 0xFF, std::min<uint64_t>(kPageSize, imageSize_ - start));
    }
}
