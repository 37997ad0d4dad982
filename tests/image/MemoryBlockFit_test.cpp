// The fit of an image to Flash 1, Flash 2 or RAM.
#include <gtest/gtest.h>

#include <string>

#include "image/HexImage.h"

namespace {

// Start and end of Flash 1, Flash 2 and RAM, in that order; each end is inclusive, so an image
// reaching 0x3FFFF still fits Flash 1.
const MemoryBlockAddresses kLayout = {0x10000, 0x3FFFF, 0x40000, 0x7FFFF, 0x80000, 0xBFFFF};

// One row of the table: a layout, the image's lowest and highest address, and the block index (-1
// when nothing fits) and message expected.
struct FitCase {
    const char* name;
    MemoryBlockAddresses blocks;
    uint32_t imageMin, imageMax;
    int32_t block;
    const char* message;
};

// Lets the test output show a case by its name.
void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }

// The block is the one whose start equals imageMin, and imageMax must not pass its end. For
// example, Flash1OneByteBeyond starts at 0x10000, which is Flash 1, but 0x40000 is past 0x3FFFF,
// so it gives -1 and "too big". A min of 0xFFFFFFFF matches no start.
const FitCase kCases[] = {
    {"Flash1Exact", kLayout, 0x10000, 0x3FFFF, 0, "Program for FLASH-1 Memory"},
    {"Flash1OneByteBeyond", kLayout, 0x10000, 0x40000, -1, "Program too big for FLASH-1 Memory"},
    {"Flash1StartPlusOne", kLayout, 0x10001, 0x10001, -1, "Wrong START address!   "},
    {"Flash1StartMinusOne", kLayout, 0xFFFF, 0x10000, -1, "Wrong START address!   "},
    {"Flash2Exact", kLayout, 0x40000, 0x7FFFF, 1, "Program for FLASH-2 Memory"},
    {"Flash2OneByteBeyond", kLayout, 0x40000, 0x80000, -1, "Program too big for FLASH-2 Memory"},
    {"RamSingleByteAtStart", kLayout, 0x80000, 0x80000, 2, "Program for RAM Memory"},
    {"RamExact", kLayout, 0x80000, 0xBFFFF, 2, "Program for RAM Memory"},
    {"RamOneByteBeyond", kLayout, 0x80000, 0xC0000, -1, "Program too big for RAM Memory"},
    // The first block with that start decides, even when a later one would hold the image.
    {"FirstMatchingStartDecides", {0x10000, 0x1FFFF, 0x10000, 0x7FFFF, 0, 0}, 0x10000, 0x20000, -1,
     "Program too big for FLASH-1 Memory"},
    // No layout read: everything is zero.
    {"NoLayoutSingleByteAtZero", {}, 0, 0, 0, "Program for FLASH-1 Memory"},
    {"NoLayoutTwoBytesAtZero", {}, 0, 1, -1, "Program too big for FLASH-1 Memory"},
    {"NoLayoutOtherStart", {}, 0x10, 0x10, -1, "Wrong START address!   "},
    {"NoDataRead", kLayout, 0xFFFFFFFF, 0, -1, "Wrong START address!   "},
};

class FitTable : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTable, ChoosesBlockAndMessage) {
    const FitCase& c = GetParam();
    MemoryBlockFit fit = FitMemoryBlock(c.imageMin, c.imageMax, c.blocks);
    EXPECT_EQ(fit.downloadBlock, c.block);
    // Ready is 1 exactly when a block was chosen.
    EXPECT_EQ(fit.downloadReady, c.block >= 0 ? 1 : 0);
    EXPECT_STREQ(fit.message, c.message);

    // A result carrying only the two addresses must be fitted by FitHexImage to the same block,
    // readiness and message as FitMemoryBlock.
    HexReadResult result;
    result.imageMin = c.imageMin;
    result.imageMax = c.imageMax;
    FitHexImage(result, c.blocks);
    EXPECT_EQ(result.downloadBlock, c.block);
    EXPECT_EQ(result.downloadReady, fit.downloadReady);
    EXPECT_STREQ(result.fitMessage, c.message);
}

// Each instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Layouts, FitTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
