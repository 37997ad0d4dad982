// The image buffer as one read fills it.  The buffer spans the box's whole
// address space, but a read costs what its file writes: a 64 KiB page is set
// to 0xFF when a record first writes into it, and only the pages between the
// lowest and the highest address that no record touched are filled at the end
// of a good read.  The pages a read never touches keep whatever they held (the
// system hands out untouched memory without ever storing into it).
//
// Each page also keeps which of its bytes this read has written, so that a
// byte written a second time (records that overlap) is counted.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class ImagePages {
public:
    static constexpr uint32_t kPageSize = 0x10000;

    ImagePages(uint8_t* image, uint32_t imageSize);

    // Stores count bytes at address (address + count <= imageSize; count >= 1).
    // False when there is no memory to keep track of the page.
    bool Store(uint32_t address, const uint8_t* bytes, uint32_t count);

    // Fills what no record wrote between first and last (inclusive) with
    // 0xFF, as far as it is not already: the image a good read leaves.
    void FillGaps(uint32_t first, uint32_t last);

    // Bytes that fell on an address this read had written before, and the
    // lowest such address (meaningless while the count is 0).
    uint32_t BytesWrittenTwice() const { return bytesWrittenTwice_; }
    uint32_t LowestAddressWrittenTwice() const { return lowestWrittenTwice_; }

private:
    // One bit per byte of a page: 1 when this read wrote it.
    using WrittenBits = std::unique_ptr<uint64_t[]>;
    static constexpr uint32_t kWordsPerPage = kPageSize / 64;

    bool Touch(uint32_t page);
    void MarkWritten(uint32_t address, uint32_t count);

    uint8_t* image_;
    uint32_t imageSize_;
    std::vector<WrittenBits> written_;  // per page; null until touched
    uint32_t bytesWrittenTwice_ = 0;
    uint32_t lowestWrittenTwice_ = 0xFFFFFFFF;
};
