// The box's status bytes and what each command makes of them, on every link;
// and the commands' payloads carried byte-exact (names, memory).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include "CommandFixture.h"

namespace cmdtest {
namespace {

using kxsim::BoxCommand;
using kxsim::Fault;

constexpr uint32_t If(uint8_t status) {
    return KXLIB_ERR_INTERFACE_00 | status;
}

struct StatusCase {
    uint8_t status;
    uint32_t ownLink;  // serial and direct USB
    uint32_t radio;
};

class StatusTest : public CommandTest {
protected:
    // Runs `command` once per case with the box answering the case's status
    // to `target`.
    void CheckStatuses(BoxCommand target, const std::vector<StatusCase>& cases,
                       const std::function<void()>& prepare, const std::function<uint32_t()>& command) {
        for (const StatusCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << "status 0x" << std::hex << int{c.status});
            prepare();
            Box().AddFault(target, Fault::Status(c.status));
            EXPECT_EQ(command(), OverRadio() ? c.radio : c.ownLink);
            EXPECT_EQ(Box().PendingFaults(target), 0u) << "the command never reached the box";
        }
    }
};

TEST_P(StatusTest, StartMapsItsStatus) {
    // Over radio the status is the answer byte of the poll: the same column.
    CheckStatuses(BoxCommand::StartProgram,
                  {
                      {0x01, 0, 0},
                      {0xF3, KXLIB_ERR_IF_NO_PROGRAM, KXLIB_ERR_IF_NO_PROGRAM},
                      {0xE8, KXLIB_ERR_IF_NO_PROGRAM, KXLIB_ERR_IF_NO_PROGRAM},
                      {0xF4, KXLIB_ERR_IF_NO_PROGRAM, KXLIB_ERR_IF_NO_PROGRAM},
                      {0xED, KXLIB_ERR_IF_PROGRAM_IS_RUNNING, KXLIB_ERR_IF_PROGRAM_IS_RUNNING},
                      {0xFB, KXLIB_ERR_DOWNLOAD_CRC, KXLIB_ERR_DOWNLOAD_CRC},
                      {0x00, If(0x00), If(0x00)},
                      {0x42, If(0x42), If(0x42)},
                      {0xFF, If(0xFF), If(0xFF)},
                  },
                  [] {}, [&] { return StartKxProgram(Handle(), kxsim::kFlash2); });
}

TEST_P(StatusTest, StopMapsItsStatus) {
    // Over radio the status comes as ifStatus of the stop's own reply, where
    // only 0 is a success.
    CheckStatuses(BoxCommand::StopProgram,
                  {
                      {0x00, 0, 0},
                      {0x01, 0, If(0x01)},
                      {0xED, 0, If(0xED)},
                      {0xEC, KXLIB_ERR_IF_NO_PROGRAM_IS_RUNNING, If(0xEC)},
                      {0xF3, If(0xF3), If(0xF3)},
                      {0x42, If(0x42), If(0x42)},
                  },
                  [&] { Box().SetRunning(kxsim::kRam); }, [&] { return StopKxProgram(Handle()); });
}

TEST_P(StatusTest, ProgramNameMapsItsStatusAndWritesNothingOnFailure) {
    std::array<char, 100> name{};
    CheckStatuses(BoxCommand::ProgramName,
                  {
                      {0xFC, KXLIB_ERR_DOWNLOAD_WRONG_MEM_BLOCK, KXLIB_ERR_DOWNLOAD_WRONG_MEM_BLOCK},
                      {0xFF, KXLIB_ERR_DOWNLOAD_WRONG_PARAMETER, KXLIB_ERR_DOWNLOAD_WRONG_PARAMETER},
                      {0xF3, KXLIB_ERR_IF_NO_PROGRAM, KXLIB_ERR_IF_NO_PROGRAM},
                      {0xED, If(0xED), If(0xED)},
                      {0xFB, If(0xFB), If(0xFB)},
                      {0x00, If(0x00), If(0x00)},
                  },
                  [&] { name.fill('#'); },
                  [&] { return GetKxProgramName(Handle(), kxsim::kFlash1, 100, name.data()); });
    EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) { return c == '#'; }));
}

TEST_P(StatusTest, WriteMapsItsStatus) {
    // Over radio the status is the answer byte of the one poll after the send.
    CheckStatuses(BoxCommand::WriteMemory,
                  {
                      {0x01, 0, 0},
                      {0x00, If(0x00), 0},
                      {0xEB, KXLIB_ERR_IF_MEM_VERIFY, If(0xEB)},
                      {0xFF, KXLIB_ERR_IF_MEM_ADDRESS, KXLIB_ERR_RF_NO_CONNECTION},
                      {0x42, If(0x42), If(0x42)},
                  },
                  [] {}, [&] { return WriteKxMemoryData(Handle(), 0x77, 0x1234); });
    EXPECT_EQ(Box().Peek(0x1234), 0x00) << "the box was told to refuse every write";
}

TEST_P(StatusTest, ProgramNameArrivesWhole) {
    // 80 bytes, every value different, the last byte not zero, non-ASCII included.
    std::string stored(80, '\0');
    for (size_t i = 0; i < stored.size(); ++i) {
        stored[i] = static_cast<char>(0xB0 + i);
    }
    Box().StoreProgram(kxsim::kFlash2, stored, {1, 2, 3});
    std::array<char, 81> name{};
    name[80] = '!';
    ASSERT_EQ(GetKxProgramName(Handle(), kxsim::kFlash2, 81, name.data()), 0u);
    EXPECT_EQ(std::string(name.data(), 80), stored);
    EXPECT_EQ(name[80], '!') << "exactly 80 bytes are written";

    EXPECT_EQ(GetKxProgramName(Handle(), kxsim::kRam, 80, name.data()), KXLIB_ERR_IF_NO_PROGRAM);
}

TEST_P(StatusTest, WrittenBytesReadBackExactly) {
    // An address with bits in all of its 20 bits.
    constexpr uint32_t base = 0xABCD5;
    const std::vector<uint8_t> bytes = {0x00, 0xFF, 0x5A, 0xA5, 0x01, 0x80};
    for (size_t i = 0; i < bytes.size(); ++i) {
        ASSERT_EQ(WriteKxMemoryData(Handle(), bytes[i], base + static_cast<uint32_t>(i)), 0u);
    }
    EXPECT_EQ(Box().PeekRange(base, bytes.size()), bytes);

    const std::vector<uint8_t> pattern = PokeCountingBytes(Box(), 0x12340, 0x40);
    std::array<uint8_t, 64> read{};
    ASSERT_EQ(GetKxMemoryData(Handle(), read.data(), 64, 0x12340), 0u);
    EXPECT_TRUE(std::equal(read.begin(), read.end(), pattern.begin()));

    ASSERT_EQ(GetKxMemoryData(Handle(), read.data(), 64, base), 0u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), read.begin()));
}

TEST_P(StatusTest, LastAddressBelowTheLimitIsServed) {
    ASSERT_EQ(WriteKxMemoryData(Handle(), 0xC3, 0xFFFFE), 0u);
    EXPECT_EQ(Box().Peek(0xFFFFE), 0xC3);
    std::array<uint8_t, 64> read{};
    read.fill(0xEE);
    ASSERT_EQ(GetKxMemoryData(Handle(), read.data(), 64, 0xFFFFE), 0u);
    EXPECT_EQ(read[0], 0xC3);
    EXPECT_EQ(read[1], Box().Peek(0xFFFFF));
    EXPECT_EQ(read[2], 0x00) << "the box reads beyond its memory as zeros";
}

TEST_P(StatusTest, SerialNumberIsAskedAgain) {
    // Over radio the link answers for itself: the request goes to its own
    // control handle.
    const uint32_t expected = OverRadio() ? connection->radio->Identity().serialNumbers[0]
                                          : Box().Identity().serialNumbers[0];
    EXPECT_EQ(GetKxSerialNr(Handle()), expected);
    EXPECT_EQ(Box().CommandLog().empty(), OverRadio());
}

INSTANTIATE_TEST_SUITE_P(Links, StatusTest, kAllLinks, LinkTestName);

// The device information over the box's own link (over radio the link
// answers it for itself).
using OwnLinkStatusTest = CommandTest;

TEST_P(OwnLinkStatusTest, SerialNumberAskedAgainLeavesTheSlotAlone) {
    const uint32_t original = Box().Identity().serialNumbers[0];
    kxsim::BoxIdentity other = Box().Identity();
    other.serialNumbers[0] = 0x0BADCAFE;
    Box().SetIdentity(other);
    EXPECT_EQ(GetKxSerialNr(Handle()), 0x0BADCAFEu);
    EXPECT_STREQ(GetKxSerialNumberText(Handle()), HexText(original).c_str());
}

TEST_P(OwnLinkStatusTest, SerialNumberIsZeroWhenTheAnswerIsWrongOrMissing) {
    Box().AddFault(BoxCommand::DeviceInfo, Fault::FirstByte(0xFC));
    EXPECT_EQ(GetKxSerialNr(Handle()), 0u);
    Box().AddFault(BoxCommand::DeviceInfo, GetParam() == Link::Serial ? Fault::Silence()
                                                                       : Fault::Fail(KXLIB_ERR_STALL_PID));
    EXPECT_EQ(GetKxSerialNr(Handle()), 0u);
    EXPECT_EQ(GetKxSerialNr(Handle()), Box().Identity().serialNumbers[0]);
}

INSTANTIATE_TEST_SUITE_P(Links, OwnLinkStatusTest, kOwnLinks, LinkTestName);

}  // namespace
}  // namespace cmdtest
