// Reading the file itself: failures to open or read it, a cancelled choice,
// a missing image buffer, and what a read keeps from the one before.
#include <cerrno>

#include "tests/image/HexFixture.h"

namespace {

const std::string kExample = ":020000021000EC\r\n:0400100001020304E2\r\n:00000001FF\r\n";

TEST_F(HexFileTest, MissingFileGivesSystemCodeThenInvalidPointer) {
    result.downloadReady = 1;
    result.downloadBlock = 0;
    ReadPath(WriteFile("x", "") + ".does-not-exist");
    EXPECT_EQ(observer.messages,
              (std::vector<std::string>{"KxLoaderDlg/2064 - FEHLER beim \xD6" "ffnen der Datei: 2", kInvalidPointer}));
    ExpectNotRead(result);
    EXPECT_TRUE(observer.progress.empty());
}

TEST_F(HexFileTest, MissingImageBufferIsInvalidPointer) {
    const struct {
        const char* name;
        bool fileExists;
        std::vector<std::string> messages;
    } cases[] = {
        {"good file", true, {kInvalidPointer}},
        {"missing file", false, {OpenError(2064, ENOENT), kInvalidPointer}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = WriteFile("image.hex", kExample);
        RecordingObserver recorder;
        ReadHexImage(c.fileExists ? path : path + ".missing", nullptr, kImageBufferSize, result, recorder);
        EXPECT_EQ(recorder.messages, c.messages);
        ExpectNotRead(result);
        EXPECT_EQ(result.hexFilePath, c.fileExists ? path : path + ".missing");
        FitHexImage(result, MemoryBlockAddresses{});
        EXPECT_EQ(result.downloadReady, 0) << "no fit after a failed read";
        EXPECT_STREQ(result.fitMessage, "");
    }
}

TEST_F(HexFileTest, CancelledChoiceDecodesEmptyContent) {
    Read(kExample);
    std::fill_n(image(), 16, uint8_t{0});
    result.hexFilePath = "old";
    ReadPath(std::nullopt);
    EXPECT_TRUE(observer.messages.empty());
    EXPECT_EQ(result.hexReadError, 0u);
    EXPECT_EQ(result.hexFilePath, "");
    EXPECT_EQ(result.imageMin, 0xFFFFFFFFu);
    EXPECT_EQ(result.imageMax, 0u);
    EXPECT_EQ(result.imageByteCount, 0u);
    EXPECT_EQ(result.imageSize, 2u);
    EXPECT_EQ(image()[0], 0xFF);
    EXPECT_EQ(image()[0x10010], 0xFF);
    EXPECT_EQ(observer.progress, (std::vector<Progress>{{0xFFFFFFFF, 0, 0}}));
    FitHexImage(result, MemoryBlockAddresses{});
    EXPECT_STREQ(result.fitMessage, "Wrong START address!   ");
    EXPECT_EQ(result.downloadBlock, -1);
}

TEST_F(HexFileTest, EachReadForgetsThePreviousFit) {
    Read(kExample);
    FitHexImage(result, {0x10010, 0x10013, 0, 0, 0, 0});
    ASSERT_EQ(result.downloadReady, 1);
    Read(":0400100001020304E3\n");  // checksum error
    ExpectNotRead(result);
    EXPECT_STREQ(result.fitMessage, "");
    EXPECT_EQ(result.imageSize, 4u) << "kept from the last good read";
}

TEST_F(HexFileTest, LargeFileReadWhole) {
    // Several pages of records, to see the content is taken in completely.
    std::string content;
    for (int i = 0; i < 4000; ++i) content += ":0100000012ED\r\n";
    content += ":0101000034CA";
    Read(content);
    EXPECT_TRUE(observer.messages.empty());
    EXPECT_EQ(result.imageByteCount, 4001u);
    EXPECT_EQ(result.imageMax, 0x100u);
    EXPECT_EQ(observer.progress.size(), 4002u);
}

}  // namespace
