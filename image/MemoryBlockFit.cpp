// The fit of a read image to Flash 1, Flash 2 or RAM.
#include "image/HexImage.h"

namespace {

// One memory block, given as pointers to the members of MemoryBlockAddresses that hold its first
// and last address, with the messages for an image that fits it and for one that runs past its
// end.
struct BlockRule {
    uint32_t MemoryBlockAddresses::*start;
    uint32_t MemoryBlockAddresses::*end;
    const char* fits;
    const char* tooBig;
};

// Tried in this order; the first block starting at imageMin decides.
constexpr BlockRule kBlocks[] = {
    {&MemoryBlockAddresses::flash1Start, &MemoryBlockAddresses::flash1End, "Program for FLASH-1 Memory",
     "Program too big for FLASH-1 Memory"},
    {&MemoryBlockAddresses::flash2Start, &MemoryBlockAddresses::flash2End, "Program for FLASH-2 Memory",
     "Program too big for FLASH-2 Memory"},
    {&MemoryBlockAddresses::ramStart, &MemoryBlockAddresses::ramEnd, "Program for RAM Memory",
     "Program too big for RAM Memory"},
};

}  // namespace

MemoryBlockFit FitMemoryBlock(uint32_t imageMin, uint32_t imageMax, const MemoryBlockAddresses& blocks) {
    // Only an exact match of imageMin with a block's start counts, so an image that starts inside
    // a block fits none; the block's index, 0 to 2, becomes downloadBlock.
    for (int32_t block = 0; block < 3; ++block) {
        const BlockRule& rule = kBlocks[block];
        if (imageMin != blocks.*rule.start) continue;
        // The end is inclusive: an imageMax equal to the block's end still fits.
        if (imageMax > blocks.*rule.end) return {-1, 0, rule.tooBig};
        return {block, 1, rule.fits};
    }
    return {-1, 0, "Wrong START address!   "};
}

void FitHexImage(HexReadResult& result, const MemoryBlockAddresses& blocks) {
    // A failed read leaves the download fields as they were.
    if (result.hexReadError != 0) return;
    MemoryBlockFit fit = FitMemoryBlock(result.imageMin, result.imageMax, blocks);
    result.downloadBlock = fit.downloadBlock;
    result.downloadReady = fit.downloadReady;
    result.fitMessage = fit.message;
}
