// ReadKxHexFile: the window's HEX reader and fit behind the C interface.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "kxlib/KxLib.h"
#include "tests/TempDir.h"

namespace {

// The demo box's layout: Flash 1 0x10000-0x4FFFF, Flash 2 0x50000-0x8FFFF, RAM 0x90000-0xBFFFF.
const std::array<uint8_t, KX_MEMORY_LAYOUT_SIZE> kDemoLayout = {
    0x00, 0x00, 0x01, 0xFF, 0xFF, 0x04, 0x00, 0x00, 0x05, 0xFF, 0xFF, 0x08, 0x00, 0x00, 0x09, 0xFF, 0xFF, 0x0B};

// The tests below depend on this file's contents: its data spans 0x10000 to 0x10403, so imageSize
// comes to 0x10403 - 0x10000 + 1 = 0x404.
const std::string kObjcopyProgram = KX_TEST_SOURCE_DIR "/tests/image/data/objcopy-program.hex";

TEST(ReadKxHexFile, ReadsAndFitsAsTheWindowDoes) {
    // The 0xAA fill marks bytes the call never wrote, so the check past the image end can see any
    // overrun.
    std::vector<uint8_t> image(KX_HEX_IMAGE_LIMIT, 0xAA);
    KxHexImageInfo info{};
    // Prefilled with "stale" so that an empty result proves the call cleared the buffer instead of
    // leaving it as it was.
    char messages[256] = "stale";
    ASSERT_EQ(ReadKxHexFile(kObjcopyProgram.c_str(), kDemoLayout.data(), image.data(), KX_HEX_IMAGE_LIMIT, &info,
                            messages, sizeof messages),
              0u);
    EXPECT_EQ(info.readError, 0u);
    EXPECT_EQ(info.imageMin, 0x10000u);
    EXPECT_EQ(info.imageMax, 0x10403u);
    EXPECT_EQ(info.imageSize, 0x404u);
    // Block 0 is Flash 1 in the demo layout, which covers 0x10000 to 0x4FFFF and so holds the
    // whole image; that is why the message names FLASH-1.
    EXPECT_EQ(info.downloadBlock, 0);
    EXPECT_EQ(info.downloadReady, 1u);
    EXPECT_STREQ(info.fitMessage, "Program for FLASH-1 Memory");
    EXPECT_STREQ(messages, "");
    EXPECT_EQ(image[0], 0x01);  // the image from imageMin on
    EXPECT_EQ(image[0x16], 0xFF);  // a gap reads as erased flash
    EXPECT_EQ(image[info.imageSize - 1], 0x11);
    EXPECT_EQ(image[info.imageSize], 0xAA);  // nothing past it

    // A null layout and a null message buffer of size 0 are accepted, and the read still succeeds.
    ASSERT_EQ(ReadKxHexFile(kObjcopyProgram.c_str(), nullptr, image.data(), KX_HEX_IMAGE_LIMIT, &info, nullptr, 0),
              0u);
    EXPECT_EQ(info.downloadBlock, -1);  // no layout, no fit
    EXPECT_STREQ(info.fitMessage, "");
}

TEST(ReadKxHexFile, RefusesWhatItCannotServe) {
    std::vector<uint8_t> image(16);
    KxHexImageInfo info{};
    const char* path = kObjcopyProgram.c_str();
    // A null path, image buffer or info pointer is each refused on its own.
    EXPECT_EQ(ReadKxHexFile(nullptr, nullptr, image.data(), 16, &info, nullptr, 0), KXLIB_ERR_INVALID_PARAM);
    EXPECT_EQ(ReadKxHexFile(path, nullptr, nullptr, 16, &info, nullptr, 0), KXLIB_ERR_INVALID_PARAM);
    EXPECT_EQ(ReadKxHexFile(path, nullptr, image.data(), 16, nullptr, nullptr, 0), KXLIB_ERR_INVALID_PARAM);
    // Too small for the image: the numbers are there, the buffer is untouched.
    EXPECT_EQ(ReadKxHexFile(path, nullptr, image.data(), 16, &info, nullptr, 0), KXLIB_ERR_IF_BUFFER_TOO_SMALL);
    // The size is reported even though 0x404 bytes do not fit into 16.
    EXPECT_EQ(info.imageSize, 0x404u);
    EXPECT_EQ(image, std::vector<uint8_t>(16));
}

TEST(ReadKxHexFile, AFileThatDoesNotReadGivesTheReadersWordsCutToTheBuffer) {
    TempDir dir;
    const std::string broken = dir.Write("broken.hex", ":10000000GG02030405060708090A0B0C0D0E0F1068\n");
    std::vector<uint8_t> image(KX_HEX_IMAGE_LIMIT, 0xAA);
    KxHexImageInfo info{};
    char whole[512];
    // An unreadable file still returns 0: the failure shows only in readError, and downloadBlock
    // stays -1.
    ASSERT_EQ(ReadKxHexFile(broken.c_str(), kDemoLayout.data(), image.data(), KX_HEX_IMAGE_LIMIT, &info, whole,
                            sizeof whole),
              0u);
    EXPECT_NE(info.readError, 0u);
    EXPECT_EQ(info.downloadBlock, -1);
    EXPECT_EQ(std::string(whole).rfind("KxLoaderDlg/", 0), 0u) << whole;
    // With 8 bytes, only the first 7 characters and the terminator fit.
    char cut[8];
    ReadKxHexFile(broken.c_str(), nullptr, image.data(), KX_HEX_IMAGE_LIMIT, &info, cut, sizeof cut);
    EXPECT_EQ(std::string(cut), std::string(whole).substr(0, 7));
    EXPECT_EQ(image[0], 0xAA);  // nothing copied after a failed read
}

}  // namespace
