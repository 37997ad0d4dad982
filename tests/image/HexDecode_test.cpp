// Decoding HEX files into the image: a table of small files and what each
// must leave behind, decoded whole, digit by digit and in pieces.
#include <cstring>
#include <utility>

#include "image/HexDecoderCheck.h"

#include "tests/image/HexFixture.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFF;  // imageMin while no data byte was read
// What the buffer holds before each read: a page that no record writes keeps it.
constexpr uint8_t kUntouched = 0x00;

struct DecodeCase {
    const char* name;
    std::string content;
    std::vector<std::string> messages;  // empty: the read succeeds
    uint32_t imageMin, imageMax, imageByteCount;
    std::vector<std::pair<uint32_t, uint8_t>> bytes;  // image bytes to check afterwards
    uint32_t bytesWrittenTwice = 0;
    uint32_t lowestAddressWrittenTwice = 0;
};

void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

const std::string kExample = ":020000021000EC\r\n:0400100001020304E2\r\n:00000001FF\r\n";
const std::vector<std::pair<uint32_t, uint8_t>> kExampleBytes = {
    {0x1000F, 0xFF}, {0x10010, 1}, {0x10011, 2}, {0x10012, 3}, {0x10013, 4}, {0x10014, 0xFF}};

const DecodeCase kCases[] = {
    {"ThreeLineExample", kExample, {}, 0x10010, 0x10013, 4, kExampleBytes},
    // Line ends: LF alone, CR LF, and mixed in one file.
    {"LfLineEnds", ":020000021000EC\n:0400100001020304E2\n:00000001FF\n", {}, 0x10010, 0x10013, 4,
     kExampleBytes},
    {"MixedLineEnds", ":020000021000EC\n:0400100001020304E2\r\n:00000001FF\n", {}, 0x10010, 0x10013, 4,
     kExampleBytes},
    // Blank lines are skipped; the records after them are read.
    {"BlankLinesSkipped", "\r\n:020000021000EC\r\n\r\n\n:0400100001020304E2\r\n\r\n:00000001FF\r\n", {},
     0x10010, 0x10013, 4, kExampleBytes},
    // The end record at the very end, with or without (part of) a line end.
    {"EndRecordWithoutLineEnd", ":020000021000EC\r\n:0400100001020304E2\r\n:00000001FF", {}, 0x10010,
     0x10013, 4, kExampleBytes},
    {"EndRecordCutAfterCr", ":020000021000EC\r\n:0400100001020304E2\r\n:00000001FF\r", {}, 0x10010,
     0x10013, 4, kExampleBytes},
    {"LastDataLineWithoutLineEnd", ":020000021000EC\n:0400100001020304E2", {}, 0x10010, 0x10013, 4,
     kExampleBytes},
    {"LowerCaseDigits", ":03001000abcdef86\n", {}, 0x10, 0x12, 3, {{0x10, 0xAB}, {0x11, 0xCD}, {0x12, 0xEF}}},
    // Address bases alone and together.
    {"SegmentBase", ":020000021000EC\n:0100100011DE\n", {}, 0x10010, 0x10010, 1, {{0x10010, 0x11}}},
    {"LinearBase", ":020000040001F9\n:0100100011DE\n", {}, 0x10010, 0x10010, 1, {{0x10010, 0x11}}},
    // Each base record replaces the base of the other form.
    {"SegmentBaseClearsLinearBase", ":020000040001F9\n:020000021000EC\n:0100100011DE\n", {}, 0x10010, 0x10010, 1,
     {{0x10010, 0x11}, {0x20010, kUntouched}}},
    {"LinearBaseClearsSegmentBase", ":020000021000EC\n:020000040001F9\n:0100100009E6\n", {}, 0x10010, 0x10010, 1,
     {{0x10010, 0x09}, {0x20010, kUntouched}}},
    {"BasesKeptFromLineToLine", ":020000040001F9\n:0100100011DE\n:0100100011DE\n", {}, 0x10010, 0x10010, 2,
     {{0x10010, 0x11}}, 1, 0x10010},
    // Address limits.
    {"LastAllowedAddress", ":02000004000BEF\n:01FFFF005AA7\n", {}, 0xBFFFF, 0xBFFFF, 1, {{0xBFFFF, 0x5A}}},
    {"FirmwareArea", ":02000004000CEE\n:010000005AA5\n", {kFirmwareWarning}, 0xC0000, 0xC0000, 1,
     {{0xC0000, 0x5A}}},
    {"OutsideTheImage", ":020000040100F9\n:0100000055AA\n", {FormatError(2)}, kNone, 0, 1, {}},
    // The highest linear address is 0xFFFFFFFF: the byte after it is refused, not wrapped to address 0.
    {"AddressBeyond32Bits", ":02000004FFFFFC\n:02FFFF00778801\n", {FormatError(4)}, kNone, 0, 1, {{0, kUntouched}}},
    // Checksums: found ("Soll") and computed ("Ist"), two places each.
    {"ChecksumMismatch", ":0400100001020304E3\n", {ChecksumError("E3", "E2")}, 0x10, 0x13, 4, {}},
    {"ChecksumMismatchOneDigit", ":0000000105\n", {ChecksumError(" 5", "FF")}, kNone, 0, 0, {}},
    // Format errors with the characters left from the point of the error.
    {"NoColon", "0400100001020304E2\n", {FormatError(18)}, kNone, 0, 0, {}},
    {"BadDigit", ":04001000010G0304E2\n", {FormatError(7)}, 0x10, 0x10, 1, {{0x10, 1}, {0x11, 0xFF}}},
    {"BadDigitInLongRecord", ":10001000000102030405060708090A0B0C0D0EXF68\n", {FormatError(4)}, 0x10, 0x1E, 15,
     {{0x1E, 0x0E}, {0x1F, 0xFF}}},
    {"BadFirstDigitOfPair", ":040010000102G304E2\n", {FormatError(6)}, 0x10, 0x11, 2, {}},
    {"BadDigitInLastCharacter", ":00000001FG\n", {FormatError(1)}, kNone, 0, 0, {}},
    {"CharactersAfterChecksum", ":00000001FFxx\n", {FormatError(2)}, kNone, 0, 0, {}},
    {"SegmentRecordWrongCount", ":0100000210ED\n", {FormatError(4)}, kNone, 0, 0, {}},
    {"LinearRecordWrongCount", ":03000004000100F8\n", {FormatError(8)}, kNone, 0, 0, {}},
    {"LoneCrInsideLine", ":00000001FF\r:00000001FF\n", {FormatError(12)}, kNone, 0, 0, {}},
    // Truncated records fail; the bytes decoded before the cut stay in the image.
    {"CutBeforeChecksum", ":0400100001020304\n", {FormatError(0)}, 0x10, 0x13, 4, {{0x13, 4}}},
    {"CutInsideChecksum", ":0400100001020304E\n", {FormatError(0)}, 0x10, 0x13, 4, {}},
    {"CutInsideData", ":04001000010203", {FormatError(0)}, 0x10, 0x12, 3, {{0x12, 3}, {0x13, 0xFF}}},
    {"CutInsideRecordType", ":000000", {FormatError(0)}, kNone, 0, 0, {}},
    {"OnlyAColon", ":\n", {FormatError(0)}, kNone, 0, 0, {}},
    // Start addresses (types 03 and 05): four payload bytes under the checksum, then ignored.
    {"StartSegmentRecord", ":020000021000EC\n:0400000310000000E9\n:0100100011DE\n", {}, 0x10010, 0x10010, 1,
     {{0x10010, 0x11}}},
    {"StartLinearRecord", ":0400000500020000F5\n", {kNoData}, kNone, 0, 0, {}},
    {"StartRecordChecksumMismatch", ":0400000310000000E8\n", {ChecksumError("E8", "E9")}, kNone, 0, 0, {}},
    {"StartRecordWithoutPayload", ":00000003FD\n", {FormatError(2)}, kNone, 0, 0, {}},
    {"StartRecordShortPayload", ":020000051000E9\n", {FormatError(6)}, kNone, 0, 0, {}},
    {"StartRecordCutInPayload", ":04000005000200", {FormatError(0)}, kNone, 0, 0, {}},
    // The later of two bytes on one address wins; both are counted, and so
    // is every byte written again, with the lowest address that was.
    {"SameAddressTwice", ":01001000AA45\n:01001000BB34\n", {}, 0x10, 0x10, 2, {{0x10, 0xBB}}, 1, 0x10},
    {"SameAddressThrice", ":01001000AA45\n:01001000BB34\n:01001000CC23\n", {}, 0x10, 0x10, 3, {{0x10, 0xCC}}, 2,
     0x10},
    {"OverlapAcrossBitWords",
     ":10003000A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1A1B0\n:10004000B2B2B2B2B2B2B2B2B2B2B2B2B2B2B2B290\n"
     ":08003C00C3C3C3C3C3C3C3C3A4\n",
     {}, 0x30, 0x4F, 40, {{0x3B, 0xA1}, {0x3C, 0xC3}, {0x43, 0xC3}, {0x44, 0xB2}}, 8, 0x3C},
    {"OverlapAcrossPages", ":10FFF800D4D4D4D4D4D4D4D4D4D4D4D4D4D4D4D4B9\n:020000040001F9\n:04000000E5E5E5E568\n", {},
     0xFFF8, 0x10007, 20, {{0xFFFF, 0xD4}, {0x10000, 0xE5}, {0x10003, 0xE5}, {0x10004, 0xD4}}, 4, 0x10000},
    // The end record stops the reading: nothing after it is looked at.
    {"NothingReadAfterEndRecord", ":0100000012ED\n:00000001FF\n:0100010012EC\ngarbage\n", {}, 0, 0, 1,
     {{0, 0x12}, {1, 0xFF}}},
    {"EndRecordCountNotExamined", ":0100000012ED\n:0A000001F5\n", {}, 0, 0, 1, {}},
    // Gaps between records stay 0xFF and count in the range, also across
    // pages that no record wrote.
    {"Gap", ":0100000012ED\n:0101000034CA\n", {}, 0, 0x100, 2, {{0, 0x12}, {0x80, 0xFF}, {0x100, 0x34}}},
    {"GapAcrossUnwrittenPages", ":020000040001F9\n:0100000012ED\n:020000040003F7\n:01FFFF0034CD\n", {}, 0x10000,
     0x3FFFF, 2, {{0x10001, 0xFF}, {0x20000, 0xFF}, {0x2FFFF, 0xFF}, {0x30000, 0xFF}, {0x3FFFE, 0xFF}}},
    // A file without a single data byte is not read: there is nothing to download.
    {"OnlyEndRecord", ":00000001FF\r\n", {kNoData}, kNone, 0, 0, {}},
    {"EmptyFile", "", {kNoData}, kNone, 0, 0, {}},
    {"OnlyBlankLines", "\r\n\n\r\n", {kNoData}, kNone, 0, 0, {}},
    {"OnlyEmptyDataRecords", ":00001000F0\n:00000001FF\n", {kNoData}, kNone, 0, 0, {}},
    {"DataOnlyAfterEndRecord", ":00000001FF\n:0100000012ED\n", {kNoData}, kNone, 0, 0, {{0, kUntouched}}},
};

class DecodeTable : public HexFileTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(DecodeTable, LeavesImageAndResult) {
    const DecodeCase& c = GetParam();
    // An earlier image must not shine through where the file writes.
    std::fill_n(image(), kImageBufferSize, kUntouched);
    result.imageSize = 12345;
    Read(c.content);

    EXPECT_EQ(observer.messages, c.messages);
    EXPECT_EQ(result.hexReadError != 0, !c.messages.empty());
    EXPECT_EQ(result.imageMin, c.imageMin);
    EXPECT_EQ(result.imageMax, c.imageMax);
    EXPECT_EQ(result.imageByteCount, c.imageByteCount);
    if (c.messages.empty()) {
        EXPECT_EQ(result.imageSize, c.imageMax - c.imageMin + 1);
        EXPECT_EQ(result.bytesWrittenTwice, c.bytesWrittenTwice);
        EXPECT_EQ(result.lowestAddressWrittenTwice, c.lowestAddressWrittenTwice);
    } else {
        EXPECT_EQ(result.imageSize, 12345u) << "imageSize is kept from the last good read";
    }
    EXPECT_EQ(result.downloadReady, 0);
    EXPECT_EQ(result.downloadBlock, -1);
    for (auto [address, value] : c.bytes) EXPECT_EQ(image()[address], value) << std::hex << address;

    // Decoding digit by digit, and in pieces of any size as a file is read,
    // must agree in every detail with the wide decoding of the whole.
    static std::unique_ptr<uint8_t[]> reference(new uint8_t[kImageBufferSize]);
    const auto content = reinterpret_cast<const uint8_t*>(c.content.data());
    auto expectSame = [&](const char* how, auto decode) {
        SCOPED_TRACE(how);
        std::fill_n(reference.get(), kImageBufferSize, kUntouched);
        HexReadResult other;
        other.imageSize = 12345;
        RecordingObserver otherObserver;
        decode(other, otherObserver);
        EXPECT_EQ(otherObserver.messages, observer.messages);
        EXPECT_EQ(otherObserver.progress, observer.progress);
        EXPECT_EQ(other.imageSize, result.imageSize);
        EXPECT_EQ(other.bytesWrittenTwice, result.bytesWrittenTwice);
        EXPECT_EQ(other.lowestAddressWrittenTwice, result.lowestAddressWrittenTwice);
        EXPECT_EQ(std::memcmp(reference.get(), image(), kImageBufferSize), 0);
    };
    expectSame("line by line", [&](HexReadResult& r, RecordingObserver& o) {
        DecodeHexImageLineByLine(content, c.content.size(), reference.get(), kImageBufferSize, r, o);
    });
    for (size_t pieceSize : {1, 2, 3, 5, 13, 64}) {
        expectSame(("pieces of " + std::to_string(pieceSize)).c_str(), [&](HexReadResult& r, RecordingObserver& o) {
            DecodeHexImageInPieces(content, c.content.size(), pieceSize, reference.get(), kImageBufferSize, r, o);
        });
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DecodeTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HexFileTest, ProgressAfterEveryAcceptedLineAndAtTheEnd) {
    Read(":020000021000EC\r\n\r\n:0400100001020304E2\r\n:00000001FF\r\n");
    std::vector<Progress> expected = {
        {kNone, 0, 0}, {0x10010, 0x10013, 4}, {0x10010, 0x10013, 4}, {0x10010, 0x10013, 4}};
    EXPECT_EQ(observer.progress, expected);
}

TEST_F(HexFileTest, FailedLineGivesNoFurtherProgress) {
    Read(":0100000012ED\n:0100010012ED\n:0100020012ED\n");
    EXPECT_EQ(observer.progress, (std::vector<Progress>{{0, 0, 1}}));
    EXPECT_EQ(observer.messages, (std::vector<std::string>{ChecksumError("ED", "EC")}));
}

TEST_F(HexFileTest, FirmwareWarningStillReportsProgressOnce) {
    Read(":02000004000CEE\n:010000005AA5\n");
    EXPECT_EQ(observer.progress.size(), 3u);
    EXPECT_EQ(observer.progress.back(), (Progress{0xC0000, 0xC0000, 1}));
}

TEST(HexDigitValue, AcceptsBothCasesAndOnlyTheLowEightBits) {
    const std::pair<int32_t, int32_t> cases[] = {
        {'0', 0},  {'9', 9},  {'A', 10}, {'F', 15},  {'a', 10},       {'f', 15},         {'G', -1},
        {'g', -1}, {':', -1}, {'/', -1}, {'@', -1},  {0, -1},         {0xFF, -1},        {0x100 + 'a', 10},
        {-1, -1},  {' ', -1}, {'`', -1}, {0xC1, -1}, {0x7FFFFF00 + '7', 7},
    };
    for (auto [character, value] : cases) EXPECT_EQ(HexDigitValue(character), value) << character;
}

TEST(HexLineLength, EndsAtLfOrCrLfOrTheContentEnd) {
    struct Case {
        std::string content;
        uint32_t start, length;
    };
    const Case cases[] = {
        {":00000001FF\r\n:x", 0, 11}, {":00000001FF\n:x", 0, 11}, {":00000001FF", 0, 11},
        {":00000001FF\r", 0, 11},     {"\r\n:01", 0, 0},          {"ab\r\ncd", 4, 2},
        {"ab\r\ncd", 6, 0},           {"ab\r\ncd", 9, 0},         {"a\rb\n", 0, 3},
    };
    for (const Case& c : cases) {
        auto bytes = reinterpret_cast<const uint8_t*>(c.content.data());
        EXPECT_EQ(HexLineLength(bytes, c.start, static_cast<uint32_t>(c.content.size())), c.length)
            << c.content << " @" << c.start;
    }
}

}  // namespace
