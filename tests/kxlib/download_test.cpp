// DownloadKxProgram against the virtual box, alike on every link: the
// argument checks, the block counts, the name field, the box's refusals, the
// block answers with their repeat rule, and a whole image read back.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "DownloadLinks.h"
#include "kxlib/KxLib.h"

namespace download_test {
namespace {

using kxsim::BoxCommand;
using kxsim::Fault;

// 65519 * 128 = 8,386,432 bytes, the largest size accepted; the refused cases use one byte more.
constexpr uint32_t kMaxSize = 65519u * 128u;

// A fixed seed makes every case's bytes repeatable. Each byte is the low 8 bits of one mt19937
// output.
Bytes RandomImage(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes image(size);
    for (uint8_t& byte : image) {
        byte = static_cast<uint8_t>(random());
    }
    return image;
}

// This suite covers three links; RfLink is tested only by the round-trip and progress suites.
INSTANTIATE_TEST_SUITE_P(Links, DownloadLinkTest,
                         LinksHere({Link::Serial, Link::DirectUsb, Link::Rf}), LinkName);

// ---- Checks before anything is sent

struct RefusedCase {
    const char* what;
    uint32_t memoryBlock;
    bool nullData;
    uint32_t size;
    uint32_t mode;
    uint32_t expected;
};

TEST_P(DownloadLinkTest, BadArgumentsAreRefusedBeforeAByteIsSent) {
    // The order of checks is mode, then memory block, then data, then size. The last three cases
    // each combine several bad arguments, and the error expected shows which check comes first.
    // The 0xFFFFFFFF size must give "too big", not the result of a size with no blocks.
    const RefusedCase cases[] = {
        {"memory block 3", 3, false, 10, 1, KXLIB_ERR_DOWNLOAD_WRONG_MEM_BLOCK},
        {"mode 3", 1, false, 10, 3, KXLIB_ERR_DOWNLOAD_WRONG_PARAMETER},
        {"mode 0", 1, false, 10, 0, KXLIB_ERR_DOWNLOAD_WRONG_PARAMETER},
        {"a service mode's low byte alone", 1, false, 10, KX_DOWNLOAD_SERVICE_1 & 0xFF,
         KXLIB_ERR_DOWNLOAD_WRONG_PARAMETER},
        {"size 0", 1, false, 0, 1, KXLIB_ERR_DOWNLOAD_DATA_SIZE_IS_NULL},
        {"no data", 1, true, 10, 1, KXLIB_ERR_INVALID_PARAM},
        {"one byte above 65519 blocks", 1, false, kMaxSize + 1, 1, KXLIB_ERR_DOWNLOAD_DATA_SIZE_TOO_BIG},
        {"a size that would wrap round to no blocks", 1, false, 0xFFFFFFFFu, 1,
         KXLIB_ERR_DOWNLOAD_DATA_SIZE_TOO_BIG},
        {"mode is checked before the memory block", 3, true, 0, 3, KXLIB_ERR_DOWNLOAD_WRONG_PARAMETER},
        {"memory block before the data", 3, true, 0, 1, KXLIB_ERR_DOWNLOAD_WRONG_MEM_BLOCK},
        {"data before the size", 1, true, 0, 1, KXLIB_ERR_INVALID_PARAM},
    };
    const Bytes image(16, 0x11);  // never read: every case is refused first
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DownloadKxProgram(handle, c.memoryBlock, c.nullData ? nullptr : image.data(), c.size, c.mode,
                                    "Test", 4),
                  c.expected);
        // An empty record proves that each refusal happens before the link is used.
        EXPECT_TRUE(NothingSent());
    }
}

TEST_P(DownloadLinkTest, AcceptedModesReachTheBoxAsTheirLowByte) {
    // KX_DOWNLOAD_SERVICE_1 is accepted whole, while its low byte alone is refused above. The box
    // gets only the low byte, both in the start record and as the stored program's mode.
    const uint32_t modes[] = {1, 2, 5, 6, 13, 14, KX_DOWNLOAD_SERVICE_1, KX_DOWNLOAD_SERVICE_2};
    for (const uint32_t mode : modes) {
        SCOPED_TRACE(mode);
        ClearRecords();
        // 3 bytes make a single block in RAM.
        ASSERT_EQ(Download(KX_MEM_RAM, Bytes(3, 0x42), mode), 0u);
        ASSERT_TRUE(RecordedStart().has_value());
        EXPECT_EQ(RecordedStart()->mode, mode & 0xFF);
        EXPECT_EQ(box->Program(KX_MEM_RAM).mode, mode & 0xFF);
    }
}

// ---- Block counts

TEST_P(DownloadLinkTest, BlockCountIsTheSizeIn128ByteBlocksRoundedUp) {
    const struct {
        uint32_t size;
        uint16_t blocks;
    } cases[] = {{1, 1}, {128, 1}, {129, 2}, {256, 2}, {300, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        ClearRecords();
        const Bytes image = RandomImage(c.size, c.size);
        ASSERT_EQ(Download(KX_MEM_FLASH2, image), 0u);
        ASSERT_TRUE(RecordedStart().has_value());
        EXPECT_EQ(RecordedStart()->blocks, c.blocks);
        const std::vector<BlockRecord> blocks = RecordedBlocks();
        ASSERT_EQ(blocks.size(), c.blocks);
        // Blocks are numbered from 1, so the last block's number equals the count.
        EXPECT_EQ(blocks.back().number, c.blocks);
        // The box keeps whole blocks: 300 bytes are stored as 384.
        EXPECT_EQ(box->Program(KX_MEM_FLASH2).image.size(), c.blocks * 128u);
    }
}

TEST_P(DownloadLinkTest, LargestImageIsAnnouncedWith65519Blocks) {
    const Bytes image(kMaxSize, 0x5A);
    // The demo box's Flash 2 is far smaller: it refuses the announced size.
    EXPECT_EQ(Download(KX_MEM_FLASH2, image), KXLIB_ERR_DOWNLOAD_DATA_SIZE_TOO_BIG);
    ASSERT_TRUE(RecordedStart().has_value());
    // The announced count reaches the box even though it refuses the size, and no block follows
    // the refusal.
    EXPECT_EQ(RecordedStart()->blocks, 65519u);
    EXPECT_TRUE(RecordedBlocks().empty());
}

// ---- Name field

TEST_P(DownloadLinkTest, NameFieldFollowsTheRulesOfTheLink) {
    const std::string longName(90, 'L');
    // Without a terminator, only the length of 3 decides the field, and the zero byte goes out as
    // it is.
    const char withZero[] = {'A', '\0', 'B'};
    const struct {
        const char* what;
        const char* name;
        uint32_t length;
        Bytes sent;  // the name bytes that go out; empty: no name
    } cases[] = {
        {"four letters", "Test", 4, {'T', 'e', 's', 't'}},
        {"a null name", nullptr, 0, {}},
        {"a null name with a length", nullptr, 5, {}},
        {"length 0", "Test", 0, {}},
        {"cut to 80 bytes", longName.c_str(), 90, Bytes(80, 'L')},
        {"a zero byte inside the length", withZero, 3, {'A', 0x00, 'B'}},
        {"only the offered length", "Testname", 4, {'T', 'e', 's', 't'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearRecords();
        const Bytes image(10, 0x01);
        ASSERT_EQ(DownloadKxProgram(handle, KX_MEM_RAM, image.data(), 10, 1, c.name, c.length), 0u);
        Bytes expected;
        // For "Test", the serial link sends "Test" plus 76 zeros; direct USB sends just those 4
        // bytes. Radio sends "Test", 76 blanks and 20 zeros, 100 bytes. Without a name, radio
        // sends 80 blanks rather than a single blank.
        switch (GetParam()) {
        case Link::Serial:  // an 80-byte field, zero filled; a blank for no name
            expected = c.sent.empty() ? Bytes{0x20} : c.sent;
            expected.resize(80, 0x00);
            break;
        case Link::DirectUsb:  // exactly the name bytes; a blank for no name
            expected = c.sent.empty() ? Bytes{0x20} : c.sent;
            break;
        default:  // 80 bytes blank filled, then 20 zero bytes
            expected = c.sent;
            expected.resize(80, 0x20);
            expected.resize(100, 0x00);
            break;
        }
        ASSERT_TRUE(RecordedStart().has_value());
        EXPECT_EQ(RecordedStart()->name, expected);
    }
}

// ---- The box's answers

TEST_P(DownloadLinkTest, RunningProgramRefusesTheDownloadWithNothingErased) {
    const uint32_t running[] = {KXLIB_INFO_PROGRAM_0_IS_RUNNING, KXLIB_INFO_PROGRAM_1_IS_RUNNING,
                                KXLIB_INFO_PROGRAM_2_IS_RUNNING};
    const Bytes old = RandomImage(256, 1);
    // Program number i running must give the matching info code running[i].
    for (unsigned program = 0; program < 3; ++program) {
        SCOPED_TRACE(program);
        // Storing the old image again in each pass gives each case a known program to find
        // unchanged.
        box->StoreProgram(KX_MEM_FLASH2, "Old", old);
        box->SetRunning(program);
        ClearRecords();
        EXPECT_EQ(Download(KX_MEM_FLASH2, RandomImage(300, 2)), running[program]);
        // The refusal comes before DownloadStart is sent, so the old name and the old bytes at the
        // start of Flash 2 stay as they were.
        EXPECT_EQ(Count(BoxCommand::DownloadStart), 0u);
        EXPECT_EQ(box->Program(KX_MEM_FLASH2).NameText(), "Old");
        EXPECT_EQ(box->PeekRange(kxsim::DemoLayout().flash2Start, old.size()), old);
    }
}

TEST_P(DownloadLinkTest, StartAnswersOtherThanReadyEndTheDownload) {
    const struct {
        uint8_t answer;
        uint32_t expected;
    } cases[] = {
        {0xE6, KXLIB_ERR_POWER_TOO_LOW},
        {0xF1, KXLIB_ERR_DOWNLOAD_PROG_SNF1},
        {0xF2, KXLIB_ERR_DOWNLOAD_PROG_SNF2},
        {0xF5, KXLIB_ERR_DOWNLOAD_F5},
        {0xFD, KXLIB_ERR_DOWNLOAD_ERASE},
        {0xFE, KXLIB_ERR_DOWNLOAD_DATA_SIZE_TOO_BIG},
        {0xFF, KXLIB_ERR_DOWNLOAD},
        {0x00, 0xE0001F00u},  // on radio 0x00 is the ready answer itself
        {0x02, 0xE0001F02u},  // the byte of another memory block
        {0x42, 0xE0001F42u},
    };
    for (const auto& c : cases) {
        if (IsRadio(GetParam()) && c.answer == 0x00) {
            continue;
        }
        SCOPED_TRACE(c.answer);
        ClearRecords();
        box->AddFault(BoxCommand::DownloadStart, Fault::Status(c.answer));
        EXPECT_EQ(Download(KX_MEM_FLASH2, RandomImage(300, 3)), c.expected);
        // Any start answer other than ready stops the download before a single block is sent.
        EXPECT_TRUE(RecordedBlocks().empty());
    }
}

struct BlockAnswerCase {
    const char* what;
    uint32_t size;
    // The answers are used one per block sent, repeats included. Once the list runs out, the box
    // answers normally.
    std::vector<Fault> answers;  // the box's answers to the blocks sent, in order
    uint32_t expected;
    // Counts every DownloadBlock command, repeats included.
    size_t blocksSent;
};

TEST_P(DownloadLinkTest, BlockAnswersFollowTheirTable) {
    const Fault ok = Fault::None();
    const Fault f9 = Fault::Status(0xF9);
    // Each block may be repeated three times: a fourth 0xF9 gives the block error after 4 sends.
    // 0xF9, 0xFB and 0xFF each ask for a repeat, so the fourth send is accepted. With 256 bytes,
    // each block is sent four times: 8 sends.
    const BlockAnswerCase cases[] = {
        {"0xF9 four times for one block", 128, {f9, f9, f9, f9}, KXLIB_ERR_DOWNLOAD_BLOCK, 4},
        {"three repetitions, then accepted", 128, {f9, Fault::Status(0xFB), Fault::Status(0xFF)}, 0, 4},
        {"the repeat count starts again for each block", 256, {f9, f9, f9, ok, f9, f9, f9}, 0, 8},
        {"0xF6", 256, {Fault::Status(0xF6)}, KXLIB_ERR_DOWNLOAD_BLOCK_NR, 1},
        {"0xF7", 256, {ok, Fault::Status(0xF7)}, KXLIB_ERR_DOWNLOAD_BLOCK_NR, 2},
        {"0x00", 256, {Fault::Status(0x00)}, KXLIB_ERR_DOWNLOAD, 1},
        {"an unknown answer", 256, {Fault::Status(0x42)}, KXLIB_ERR_DOWNLOAD, 1},
        {"0x02 before the last block", 384, {ok, Fault::Status(0x02)}, KXLIB_ERR_DOWNLOAD_DATA_SIZE, 2},
        // Block n ends only with 0x01: on 0x02 the box did not take it.
        {"0x02 for the last block", 256, {ok, Fault::Status(0x02)}, KXLIB_ERR_DOWNLOAD_DATA_SIZE, 2},
    };
    for (const BlockAnswerCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the faults keeps answers left unused by one case from reaching the next.
        box->ClearFaults();
        ClearRecords();
        box->AddFaults(BoxCommand::DownloadBlock, c.answers);
        EXPECT_EQ(Download(KX_MEM_RAM, RandomImage(c.size, 4)), c.expected);
        EXPECT_EQ(Count(BoxCommand::DownloadBlock), c.blocksSent);
    }
}

TEST_P(DownloadLinkTest, RepeatedBlockIsTheSameBlockAgain) {
    // Two 0xFB answers make block 1 go out three times. Then block 2 is sent, so 200 bytes give 4
    // sends.
    box->AddFault(BoxCommand::DownloadBlock, Fault::Status(0xFB), 2);
    const Bytes image = RandomImage(200, 5);
    ASSERT_EQ(Download(KX_MEM_RAM, image), 0u);
    const std::vector<BlockRecord> blocks = RecordedBlocks();
    ASSERT_EQ(blocks.size(), 4u);
    // Both repeats carry block 1's number, data and CRC unchanged.
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(blocks[i].number, 1u);
        EXPECT_EQ(blocks[i].data, blocks[0].data);
        EXPECT_EQ(blocks[i].crc, blocks[0].crc);
    }
    EXPECT_EQ(blocks[3].number, 2u);
}

// ---- A whole image

class DownloadRoundTrip : public DownloadLinkTest {};

INSTANTIATE_TEST_SUITE_P(Links, DownloadRoundTrip,
                         LinksHere({Link::Serial, Link::DirectUsb, Link::Rf, Link::RfLink}), LinkName);

TEST_P(DownloadRoundTrip, MultiBlockImageIsReadBackByteExact) {
    // 1000 bytes round up to 8 blocks, 1024 bytes stored.
    const Bytes image = RandomImage(1000, 6);  // 8 blocks, the last one partly used
    const uint32_t start = kxsim::DemoLayout().ramStart;
    ASSERT_EQ(Download(KX_MEM_RAM, image, KX_DOWNLOAD_STORE, "Round trip"), 0u);

    Bytes readBack;
    // 17 reads of 64 bytes cover 1088 bytes: the 1000-byte image, the 24 bytes of padding and 64
    // bytes beyond the program.
    for (uint32_t offset = 0; offset < 1024 + 64; offset += 64) {
        uint8_t chunk[64] = {};
        ASSERT_EQ(GetKxMemoryData(handle, chunk, sizeof chunk, start + offset), 0u) << offset;
        readBack.insert(readBack.end(), chunk, chunk + 64);
    }
    EXPECT_EQ(Bytes(readBack.begin(), readBack.begin() + 1000), image);
    EXPECT_EQ(Bytes(readBack.begin() + 1000, readBack.begin() + 1024), Bytes(24, 0x00));  // the pad
    EXPECT_EQ(Bytes(readBack.begin() + 1024, readBack.end()), Bytes(64, 0xFF));          // erased

    char name[80] = {};
    // Only the first 10 bytes are compared, because the rest of the 80-byte field is filled
    // differently on each link.
    ASSERT_EQ(GetKxProgramName(handle, KX_MEM_RAM, sizeof name, name), 0u);
    EXPECT_EQ(std::string(name, 10), "Round trip");
    // The stored mode is KX_DOWNLOAD_STORE's low byte.
    EXPECT_EQ(box->Program(KX_MEM_RAM).mode, KX_DOWNLOAD_STORE);
}

}  // namespace
}  // namespace download_test
