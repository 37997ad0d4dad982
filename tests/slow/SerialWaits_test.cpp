// The serial waits, tested by outcome with answers the virtual box sends late:
// late but well inside each limit the command succeeds; the program start
// just past its limit fails.  Each case sleeps for seconds, so this area is
// labelled "slow".  Limits: 5000 ms for the start and the program name
// answers, 10000 ms for a block answer, 60 reads of 200 ms for the download
// start answer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/kxlib/CommandFixture.h"

namespace {

using kxsim::BoxCommand;
using kxsim::Fault;
using Bytes = std::vector<uint8_t>;

const Bytes kImage(300, 0x5A);  // three blocks

uint32_t StartProgram(KxDeviceHandle handle, kxsim::VirtualBox& box) {
    const uint32_t result = StartKxProgram(handle, 0);
    if (result == 0) {
        EXPECT_EQ(box.State().mode, 1) << "the program runs";
    }
    return result;
}

uint32_t ReadProgramName(KxDeviceHandle handle, kxsim::VirtualBox& box) {
    char name[250] = {};
    const uint32_t result = GetKxProgramName(handle, 0, sizeof name, name);
    if (result == 0) {
        EXPECT_EQ(std::string(name), box.Program(0).NameText());
    }
    return result;
}

uint32_t Download(KxDeviceHandle handle, kxsim::VirtualBox& box) {
    const uint32_t result = DownloadKxProgram(handle, KX_MEM_FLASH2, kImage.data(), uint32_t(kImage.size()),
                                              KX_DOWNLOAD_STORE, "late", 4);
    if (result == 0) {
        EXPECT_EQ(box.PeekRange(box.Layout().flash2Start, kImage.size()), kImage);
    }
    return result;
}

struct LateCase {
    const char* name;
    BoxCommand command;
    uint32_t delayMs;
    std::function<uint32_t(KxDeviceHandle, kxsim::VirtualBox&)> call;
    bool succeeds;
};

void PrintTo(const LateCase& c, std::ostream* out) { *out << c.name; }

const LateCase kCases[] = {
    {"StartAnswerInsideItsLimit", BoxCommand::StartProgram, 3500, StartProgram, true},
    {"StartAnswerJustPastItsLimit", BoxCommand::StartProgram, 5600, StartProgram, false},
    {"ProgramNameInsideItsLimit", BoxCommand::ProgramName, 3500, ReadProgramName, true},
    {"DownloadStartAnswerInsideItsReads", BoxCommand::DownloadStart, 8500, Download, true},
    {"BlockAnswerInsideItsLimit", BoxCommand::DownloadBlock, 7000, Download, true},
};

class LateSerialAnswer : public ::testing::TestWithParam<LateCase> {
protected:
    void SetUp() override { connection.Open(cmdtest::Link::Serial, cmdtest::MakeTestBox()); }
    cmdtest::BoxConnection connection;
};

TEST_P(LateSerialAnswer, OutcomeFollowsTheLimit) {
    const LateCase& c = GetParam();
    kxsim::VirtualBox& box = *connection.box;
    box.AddFault(c.command, Fault::Delay(c.delayMs));
    const uint32_t result = c.call(connection.handle, box);
    if (c.succeeds)
        EXPECT_EQ(result, 0u) << std::hex << result;
    else
        EXPECT_NE(result, 0u) << "an answer after the limit is not waited for";
    EXPECT_EQ(box.PendingFaults(c.command), 0u) << "the late answer was the one asked for";
}

INSTANTIATE_TEST_SUITE_P(Waits, LateSerialAnswer, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
