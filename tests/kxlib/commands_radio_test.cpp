// Commands forwarded by a VU Vede Vazi: the requests on the wire, the polls
// that wait for a late answer, the pauses (on the virtual clock) and the
// status bytes of every radio reply.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <numeric>
#include <vector>

#include "CommandFixture.h"
#include "kxlib/KxCommands.h"
#include "kxlib/KxLibState.h"

namespace cmdtest {
namespace {

using kxsim::BoxCommand;
using kxsim::Fault;

// One request as the radio link received it.
struct Seen {
    // request and subCommand are the low bytes of the setup; the sub-channel byte is checked and
    // dropped by Received.
    uint8_t request;
    uint8_t subCommand;
    uint16_t index;
    uint32_t length;
    // The defaulted comparison lets whole request sequences be compared with EXPECT_EQ, and
    // operator<< prints them readably when they differ.
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << std::hex << "{" << int{s.request} << ", " << int{s.subCommand} << ", " << s.index << ", "
               << std::dec << s.length << "}";
}

// The state query and the poll are both 0x50 requests of 5 bytes, told apart only by sub-command
// 0x03 or 0x20.
const Seen kStateQuery{0x50, 0x03, 0, 5};
const Seen kPoll{0x50, 0x20, 0, 5};

class RadioTest : public ::testing::Test {
protected:
    void SetUp() override { connection.Open(Link::Rf, MakeTestBox()); }

    KxDeviceHandle Handle() const { return connection.handle; }
    kxsim::VirtualBox& Box() { return *connection.box; }

    // Every request the link received; all on the interface's sub-channel.
    std::vector<Seen> Received() {
        std::vector<Seen> seen;
        for (const kxsim::VendorRecord& r : connection.radio->Received()) {
            // Every request must target the interface's sub-channel, which is carried in the high
            // byte of the setup value.
            EXPECT_EQ(r.setup.value >> 8, kRfSubChannel);
            seen.push_back({r.setup.request, static_cast<uint8_t>(r.setup.value), r.setup.index, r.length});
        }
        return seen;
    }

    // Counts only exact poll requests, so polls stay distinguishable from state queries and other
    // 0x50 requests.
    size_t PollCount() {
        const auto seen = Received();
        return static_cast<size_t>(std::count(seen.begin(), seen.end(), kPoll));
    }

    BoxConnection connection;
};

// The start request 0x54 is followed by a 400 ms pause on the virtual clock, then a single poll.
// That poll carries the box's answer: here IF_NO_PROGRAM, since nothing is stored in RAM.
TEST_F(RadioTest, StartWaitsForTheAnswerAfterAPause) {
    ASSERT_EQ(StartKxProgram(Handle(), kxsim::kRam), KXLIB_ERR_IF_NO_PROGRAM);
    EXPECT_EQ(Received(), (std::vector<Seen>{kStateQuery, {0x50, 0x54, 0, 5}, kPoll}));
    EXPECT_EQ(Pauses(), std::vector<uint32_t>{400});
}

// Each rfStatus D9 poll counts as not answered yet. Every poll, including the tenth that answers,
// is preceded by its own 400 ms pause, so ten polls give ten pauses.
TEST_F(RadioTest, NinePollsTimedOutThenTheAnswer) {
    Box().AddFault(BoxCommand::RadioPoll, Fault::RfStatus(0xD9), 9);
    ASSERT_EQ(StartKxProgram(Handle(), kxsim::kFlash1), 0u);
    EXPECT_EQ(PollCount(), 10u);
    EXPECT_EQ(Pauses(), std::vector<uint32_t>(10, 400));
    EXPECT_EQ(Box().State().mode, 1);
}

// Eleven faults are queued but only ten polls are made. The one fault left pending proves the
// library stops at ten and returns the timeout.
TEST_F(RadioTest, TenPollsTimedOutGiveTheRadioTimeOut) {
    Box().AddFault(BoxCommand::RadioPoll, Fault::RfStatus(0xD9), 11);
    EXPECT_EQ(StartKxProgram(Handle(), kxsim::kFlash1), KXLIB_ERR_RF_TIMEOUT_1);
    EXPECT_EQ(PollCount(), 10u);
    EXPECT_EQ(Pauses(), std::vector<uint32_t>(10, 400));
    EXPECT_EQ(Box().PendingFaults(BoxCommand::RadioPoll), 1u);
}

// Transport failures of the poll request are retried within the same ten-poll limit. When all ten
// fail, the tenth failure's code is returned. The stop in between returns the box to online, so
// the name request reaches its poll.
TEST_F(RadioTest, FailedPollRequestsAreTriedAgain) {
    // Nine lost requests, then the answer.
    Box().AddFault(BoxCommand::RadioPoll, Fault::Fail(KXLIB_ERR_DEV_NOT_RESPONDING), 9);
    EXPECT_EQ(StartKxProgram(Handle(), kxsim::kFlash1), 0u);
    EXPECT_EQ(PollCount(), 10u);

    // Ten lost requests: the last failure is the result.
    ASSERT_EQ(StopKxProgram(Handle()), 0u);
    Box().AddFault(BoxCommand::RadioPoll, Fault::Fail(KXLIB_ERR_DEV_NOT_RESPONDING), 9);
    Box().AddFault(BoxCommand::RadioPoll, Fault::Fail(KXLIB_ERR_DEVICE_NOT_PRESENT));
    EXPECT_EQ(GetKxProgramName(Handle(), 0, 80, std::array<char, 80>{}.data()), KXLIB_ERR_DEVICE_NOT_PRESENT);
}

// Each of these answers ends the wait after exactly one poll, whether it is a marker error, an
// rfStatus, an ifStatus or a bare status. SetOnline resets the box so the next case's start is not
// refused as already running.
TEST_F(RadioTest, PollAnswersThatEndTheWait) {
    struct Case {
        const char* what;
        Fault fault;
        uint32_t expected;
    };
    const Case cases[] = {
        {"wrong marker", Fault::FirstByte(0xDE), KXLIB_ERR_WRONG_RETURN_VALUE},
        {"rfStatus 12", Fault::RfStatus(0x12), 0xE0001F12},
        {"rfStatus FF", Fault::RfStatus(0xFF), 0xE0001FFF},
        {"ifStatus F3", Fault::IfStatus(0xF3), KXLIB_ERR_IF_NO_PROGRAM},
        {"ifStatus ED", Fault::IfStatus(0xED), KXLIB_ERR_IF_PROGRAM_IS_RUNNING},
        {"ifStatus FB", Fault::IfStatus(0xFB), KXLIB_ERR_DOWNLOAD_CRC},
        {"ifStatus 01 is no answer here", Fault::IfStatus(0x01), 0xE0001F01},
        {"answer FC", Fault::Status(0xFC), 0xE0001FFC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connection.ClearRecords();
        Box().AddFault(BoxCommand::RadioPoll, c.fault);
        EXPECT_EQ(StartKxProgram(Handle(), kxsim::kFlash1), c.expected);
        EXPECT_EQ(PollCount(), 1u);
        Box().SetOnline();
    }
}

// rfStatus 0x12 on the first reply of any kind ends the command with 0xE0001F12. PendingFaults of
// 0 shows that the faulted reply was requested, and that no second attempt consumed another fault.
// Stop needs a running program, hence SetRunning before it.
TEST_F(RadioTest, FirstReplyWithRadioStatus12EndsEveryCommand) {
    using Call = std::function<uint32_t()>;
    std::array<uint8_t, 64> buffer{};
    std::array<char, 80> name{};
    struct Case {
        const char* what;
        BoxCommand target;
        Call call;
    };
    const Case cases[] = {
        {"layout", BoxCommand::MemoryLayout, [&] { return GetKxMemoryLayout(Handle(), buffer.data(), 64); }},
        {"program state", BoxCommand::ProgramState, [&] { return StartKxProgram(Handle(), 0); }},
        {"start", BoxCommand::StartProgram, [&] { return StartKxProgram(Handle(), 0); }},
        {"name", BoxCommand::ProgramName, [&] { return GetKxProgramName(Handle(), 0, 80, name.data()); }},
        {"name fetch", BoxCommand::ProgramNameFetch, [&] { return GetKxProgramName(Handle(), 0, 80, name.data()); }},
        {"memory fetch", BoxCommand::ReadMemoryFetch, [&] { return GetKxMemoryData(Handle(), buffer.data(), 64, 0); }},
        {"memory poll", BoxCommand::RadioPoll, [&] { return GetKxMemoryData(Handle(), buffer.data(), 64, 0); }},
        {"write poll", BoxCommand::RadioPoll, [&] { return WriteKxMemoryData(Handle(), 1, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Box().AddFault(c.target, Fault::RfStatus(0x12));
        EXPECT_EQ(c.call(), 0xE0001F12u);
        EXPECT_EQ(Box().PendingFaults(c.target), 0u);
    }

    Box().SetRunning(kxsim::kFlash2);
    Box().AddFault(BoxCommand::StopProgram, Fault::RfStatus(0x12));
    EXPECT_EQ(StopKxProgram(Handle()), 0xE0001F12u);
}

// The same byte maps differently per reply. rfStatus ED on the state or name replies means a
// program is running, but on the start reply it is unmapped. rfStatus FF gives RF_NO_CONNECTION
// only on the state query. No failure may touch the name buffer, which is refilled with '#' before
// each case.
TEST_F(RadioTest, StatusBytesByReplyKind) {
    using Call = std::function<uint32_t()>;
    std::array<char, 80> name{};
    const Call start = [&] { return StartKxProgram(Handle(), 0); };
    const Call readName = [&] { return GetKxProgramName(Handle(), 0, 80, name.data()); };
    struct Case {
        const char* what;
        BoxCommand target;
        Fault fault;
        Call call;
        uint32_t expected;
    };
    const Case cases[] = {
        {"state rfStatus D9", BoxCommand::ProgramState, Fault::RfStatus(0xD9), start, KXLIB_ERR_RF_TIMEOUT_1},
        {"state rfStatus ED", BoxCommand::ProgramState, Fault::RfStatus(0xED), start, KXLIB_ERR_IF_PROGRAM_IS_RUNNING},
        {"state rfStatus FF", BoxCommand::ProgramState, Fault::RfStatus(0xFF), start, KXLIB_ERR_RF_NO_CONNECTION},
        {"state ifStatus 05", BoxCommand::ProgramState, Fault::Status(0x05), start, 0xE0001F05},
        {"state marker", BoxCommand::ProgramState, Fault::FirstByte(0xFD), start, KXLIB_ERR_WRONG_RETURN_VALUE},
        {"start rfStatus ED", BoxCommand::StartProgram, Fault::RfStatus(0xED), start, 0xE0001FED},
        {"start rfStatus FF", BoxCommand::StartProgram, Fault::RfStatus(0xFF), start, 0xE0001FFF},
        {"start ifStatus ED", BoxCommand::StartProgram, Fault::IfStatus(0xED), start, KXLIB_ERR_IF_PROGRAM_IS_RUNNING},
        {"start ifStatus F3", BoxCommand::StartProgram, Fault::IfStatus(0xF3), start, 0xE0001FF3},
        {"start marker", BoxCommand::StartProgram, Fault::FirstByte(0xAC), start, KXLIB_ERR_WRONG_RETURN_VALUE},
        {"name rfStatus ED", BoxCommand::ProgramName, Fault::RfStatus(0xED), readName, KXLIB_ERR_IF_PROGRAM_IS_RUNNING},
        {"name rfStatus D9", BoxCommand::ProgramName, Fault::RfStatus(0xD9), readName, KXLIB_ERR_RF_TIMEOUT_1},
        {"name fetch rfStatus ED", BoxCommand::ProgramNameFetch, Fault::RfStatus(0xED), readName,
         KXLIB_ERR_IF_PROGRAM_IS_RUNNING},
        {"name fetch ifStatus ED", BoxCommand::ProgramNameFetch, Fault::Status(0xED), readName, 0xE0001FED},
        {"name fetch marker", BoxCommand::ProgramNameFetch, Fault::FirstByte(0x8D), readName,
         KXLIB_ERR_WRONG_RETURN_VALUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        name.fill('#');
        Box().SetOnline();
        Box().AddFault(c.target, c.fault);
        EXPECT_EQ(c.call(), c.expected);
        EXPECT_EQ(Box().PendingFaults(c.target), 0u);
        EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char b) { return b == '#'; }));
    }
}

// The name is 80 bytes counting up from 'A'. After the state query, a 0x50 request carries index
// 1, then come one poll and two 43-byte 0x51 fetches with sub-commands 0x71 and 0x72. The only
// pause is the one before the poll.
TEST_F(RadioTest, NameIsFetchedInTwoHalves) {
    std::string stored(80, '\0');
    std::iota(stored.begin(), stored.end(), 'A');
    Box().StoreProgram(kxsim::kFlash2, stored, {1});
    std::array<char, 80> name{};
    ASSERT_EQ(GetKxProgramName(Handle(), kxsim::kFlash2, 80, name.data()), 0u);
    EXPECT_EQ(std::string(name.data(), 80), stored);
    EXPECT_EQ(Received(), (std::vector<Seen>{kStateQuery, {0x50, 0x70, 1, 5}, kPoll, {0x51, 0x71, 0, 43},
                                            {0x51, 0x72, 0, 43}}));
    EXPECT_EQ(Pauses(), std::vector<uint32_t>{400});
}

// The first half arrives and the second fails. The buffer stays all '#', so the name is copied
// only after both halves are in.
TEST_F(RadioTest, SecondHalfFailingLeavesTheNameBufferAlone) {
    Box().AddFaults(BoxCommand::ProgramNameFetch, {Fault::None(), Fault::Fail(KXLIB_ERR_STALL_PID)});
    std::array<char, 80> name{};
    name.fill('#');
    EXPECT_EQ(GetKxProgramName(Handle(), kxsim::kFlash1, 80, name.data()), KXLIB_ERR_STALL_PID);
    EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char b) { return b == '#'; }));
}

// A 34-byte 0x53 packet carries the address, then come a poll and two 35-byte fetches for the
// halves. The address 0x9ABCD is sent low byte first as CD AB 09, with the rest of the packet
// zero. The single pause is 100 ms.
TEST_F(RadioTest, MemoryIsReadInTwoHalvesAfterTheAddress) {
    const std::vector<uint8_t> pattern = PokeCountingBytes(Box(), 0x9ABCD, 0x80);
    std::array<uint8_t, 64> read{};
    ASSERT_EQ(GetKxMemoryData(Handle(), read.data(), 64, 0x9ABCD), 0u);
    EXPECT_TRUE(std::equal(read.begin(), read.end(), pattern.begin()));
    EXPECT_EQ(Received(), (std::vector<Seen>{{0x53, 0x76, 0, 34}, kPoll, {0x52, 0x77, 0, 35}, {0x52, 0x78, 0, 35}}));
    std::vector<uint8_t> address(34, 0);
    address[0] = 0xCD;
    address[1] = 0xAB;
    address[2] = 0x09;
    EXPECT_EQ(connection.radio->Received()[0].data, address);
    EXPECT_EQ(Pauses(), std::vector<uint32_t>{100}) << "one pause after the address, none before the fetches";
}

// Each failure, whether in the poll or in the first fetched half, must leave all 64 bytes at 0x5A.
// A trailing case fails only the second half and shows the same rule.
TEST_F(RadioTest, MemoryReadFailuresLeaveTheBufferAlone) {
    struct Case {
        const char* what;
        BoxCommand target;
        Fault fault;
        uint32_t expected;
    };
    const Case cases[] = {
        {"poll answer FF", BoxCommand::RadioPoll, Fault::Status(0xFF), KXLIB_ERR_RF_NO_CONNECTION},
        {"poll answer 42", BoxCommand::RadioPoll, Fault::Status(0x42), 0xE0001F42},
        {"poll ifStatus 07", BoxCommand::RadioPoll, Fault::IfStatus(0x07), 0xE0001F07},
        {"poll rfStatus D9", BoxCommand::RadioPoll, Fault::RfStatus(0xD9), KXLIB_ERR_RF_TIMEOUT_1},
        {"first half rfStatus ED", BoxCommand::ReadMemoryFetch, Fault::RfStatus(0xED),
         KXLIB_ERR_IF_PROGRAM_IS_RUNNING},
        {"first half rfStatus FF", BoxCommand::ReadMemoryFetch, Fault::RfStatus(0xFF), 0xE0001FFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<uint8_t, 64> read{};
        read.fill(0x5A);
        Box().AddFault(c.target, c.fault);
        EXPECT_EQ(GetKxMemoryData(Handle(), read.data(), 64, 0x100), c.expected);
        EXPECT_TRUE(std::all_of(read.begin(), read.end(), [](uint8_t b) { return b == 0x5A; }));
    }
    std::array<uint8_t, 64> read{};
    read.fill(0x5A);
    Box().AddFaults(BoxCommand::ReadMemoryFetch, {Fault::None(), Fault::Status(0x03)});
    EXPECT_EQ(GetKxMemoryData(Handle(), read.data(), 64, 0x100), 0xE0001F03u) << "second half";
    EXPECT_TRUE(std::all_of(read.begin(), read.end(), [](uint8_t b) { return b == 0x5A; }));
}

// The 34-byte 0x53 packet holds the address low byte first (0x0BCDE gives DE BC 00) and then the
// value 0xA5. A single poll follows with no pause, and the box's memory must hold the byte
// afterwards.
TEST_F(RadioTest, WriteSendsTheByteAndPollsOnce) {
    ASSERT_EQ(WriteKxMemoryData(Handle(), 0xA5, 0x0BCDE), 0u);
    EXPECT_EQ(Box().Peek(0x0BCDE), 0xA5);
    EXPECT_EQ(Received(), (std::vector<Seen>{{0x53, 0x79, 0, 34}, kPoll}));
    std::vector<uint8_t> packet(34, 0);
    packet[0] = 0xDE;
    packet[1] = 0xBC;
    packet[2] = 0x00;
    packet[3] = 0xA5;
    EXPECT_EQ(connection.radio->Received()[0].data, packet);
    EXPECT_TRUE(Pauses().empty());
}

// Stop is the state query followed by 0x58, with no poll and no pause.
TEST_F(RadioTest, StopNeedsNoPoll) {
    Box().SetRunning(kxsim::kFlash1);
    ASSERT_EQ(StopKxProgram(Handle()), 0u);
    EXPECT_EQ(Received(), (std::vector<Seen>{kStateQuery, {0x50, 0x58, 0, 5}}));
    EXPECT_TRUE(Pauses().empty());
}

// A single poll treats a bare status of 00 or 01 as success. FF means no connection, and other
// bytes come back as 0xE0001F plus the byte. rfStatus D9 gives a timeout here rather than another
// poll, and a transport failure passes its code through unchanged.
TEST_F(RadioTest, SinglePollAnswers) {
    struct Case {
        Fault fault;
        uint32_t expected;
    };
    const Case cases[] = {
        {Fault::Status(0x00), 0},
        {Fault::Status(0x01), 0},
        {Fault::Status(0xFF), KXLIB_ERR_RF_NO_CONNECTION},
        {Fault::Status(0x02), 0xE0001F02},
        {Fault::RfStatus(0xD9), KXLIB_ERR_RF_TIMEOUT_1},
        {Fault::RfStatus(0xED), 0xE0001FED},
        {Fault::IfStatus(0xED), 0xE0001FED},
        {Fault::FirstByte(0x20), KXLIB_ERR_WRONG_RETURN_VALUE},
        {Fault::Fail(KXLIB_ERR_DEVICE_NOT_PRESENT), KXLIB_ERR_DEVICE_NOT_PRESENT},
    };
    KxLibraryLock lock;
    for (const Case& c : cases) {
        Box().AddFault(BoxCommand::RadioPoll, c.fault);
        EXPECT_EQ(KxRfPoll(Handle()), c.expected);
    }
    // One poll per case; the nullptr call comes after the count, since it is refused before any
    // request.
    EXPECT_EQ(PollCount(), std::size(cases));
    EXPECT_EQ(KxRfPoll(nullptr), KXLIB_ERR_UNKNOWN_DEVICE_HANDLE);
}

// A command to the VU Vede Vazi itself goes to the interface on its first
// sub-channel.
TEST_F(RadioTest, LinkHandleReachesItsFirstInterface) {
    // Device 0 is the radio link itself. It is reopened alone after CloseAllKxDevices, so the
    // start can only reach the box through the link handle. The serial number returned is the
    // link's own, not the box's.
    const KxDeviceHandle link = GetKxUsbDeviceHandle(0);
    ASSERT_EQ(GetKxDeviceTyp(link), KX_TAVO_RF_DATA_LINK);
    ASSERT_EQ(CloseAllKxDevices(), 0u);
    ASSERT_EQ(OpenKxUsbDevice(link), 0u);
    connection.ClearRecords();
    ASSERT_EQ(StartKxProgram(link, kxsim::kFlash1), 0u);
    EXPECT_EQ(Box().State().mode, 1);
    EXPECT_EQ(GetKxSerialNr(link), connection.radio->Identity().serialNumbers[0]);
}

}  // namespace
}  // namespace cmdtest
