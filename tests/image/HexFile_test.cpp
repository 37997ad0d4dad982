// Reading the file itself: failures to open or read it, a cancelled choice,
// a missing image buffer, and what a read keeps from the one before.
#include <cerrno>
#include <filesystem>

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

// The size is looked at before anything is read: a larger file cannot hold
// a program for the box.  One of exactly the largest size is read.
TEST_F(HexFileTest, FileLargerThanTheLimitIsRefusedUnread) {
    const std::string path = WriteFile("large.hex", ":0100000012ED\n:00000001FF\n");
    std::filesystem::resize_file(path, kLargestHexFile);  // zeros after the end record
    ReadPath(path);
    EXPECT_TRUE(observer.messages.empty());
    EXPECT_EQ(result.hexReadError, 0u);
    EXPECT_EQ(result.imageByteCount, 1u);

    std::filesystem::resize_file(path, kLargestHexFile + 1);
    ReadPath(path);
    EXPECT_EQ(observer.messages,
              (std::vector<std::string>{"FEHLER\nDie Datei ist gr\xF6\xDF" "er als 64 MiB und kann kein Programm f\xFC"
                                        "r das Interface enthalten.\n\nERROR\nThe file is larger than 64 MiB and "
                                        "cannot hold a program for the Interface."}));
    ExpectNotRead(result);
    EXPECT_TRUE(observer.progress.empty()) << "not a line was read";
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

// A cancelled choice reads nothing, says nothing, and leaves no image to fit.
TEST_F(HexFileTest, CancelledChoiceReadsNothing) {
    Read(kExample);
    FitHexImage(result, {0x10010, 0x10013, 0, 0, 0, 0});
    ASSERT_EQ(result.downloadReady, 1);
    ReadPath(std::nullopt);
    EXPECT_TRUE(observer.messages.empty());
    EXPECT_TRUE(observer.progress.empty());
    ExpectNotRead(result);
    EXPECT_EQ(result.hexFilePath, "");
    EXPECT_EQ(result.imageMin, 0u);
    EXPECT_EQ(result.imageMax, 0u);
    EXPECT_EQ(result.imageByteCount, 0u);
    EXPECT_EQ(result.imageSize, 4u) << "kept from the last good read";
    FitHexImage(result, {0x10010, 0x10013, 0, 0, 0, 0});
    EXPECT_EQ(result.downloadReady, 0) << "no fit after a read that read nothing";
    EXPECT_STREQ(result.fitMessage, "");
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
    // Several of the pieces the file is read in, a record cut at each seam.
    std::string content;
    for (int i = 0; i < 20000; ++i) content += ":0100000012ED\r\n";
    content += ":0101000034CA";
    Read(content);
    EXPECT_TRUE(observer.messages.empty());
    EXPECT_EQ(result.imageByteCount, 20001u);
    EXPECT_EQ(result.imageMax, 0x100u);
    EXPECT_EQ(result.bytesWrittenTwice, 19999u);
    EXPECT_EQ(observer.progress.size(), 20002u);
}

}  // namespace
