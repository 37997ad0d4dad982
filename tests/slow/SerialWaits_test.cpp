// Every wait of the serial link held from both sides.  The virtual box sends
// one answer late: a little inside the wait, the call succeeds; a little past
// it, the call has given up and fails with the code the link gives.  Either
// way the call takes no longer than the wait plus what a loaded machine adds,
// and a call that gives up has waited the whole wait first.
//
// The waits: the first identification read 1000 ms, every later single read
// 200 ms (the device information of the open stands for them), the program
// start and the program name answers 5000 ms, the download start answer 60
// reads of 200 ms, a block answer 10000 ms.  Each case sleeps for seconds, so
// this area is labelled "slow".
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "WaitBound.h"
#include "kxlib/KxLibState.h"
#include "tests/kxlib/CommandFixture.h"

namespace {

using kxsim::BoxCommand;
using kxsim::Fault;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const std::vector<uint8_t> kImage(300, 0x5A);  // three blocks

// The box on COM1 and, once opened, the library's handle of it.
struct Line {
    std::shared_ptr<kxsim::VirtualBox> box;
    KxDeviceHandle handle = nullptr;
};

uint32_t Open(Line& line) {
    uint32_t error = 1;
    line.handle = OpenKxCommDevice(1, KX_TAVO_IF_COM, 5, &error);
    EXPECT_EQ(line.handle == nullptr, error != 0) << std::hex << error;
    if (line.handle) {
        EXPECT_STREQ(GetKxSerialNumberText(line.handle), cmdtest::HexText(line.box->Identity().serialNumbers[0]).c_str());
    }
    return error;
}

// The box answered the probe that the first identification read waited for.
uint32_t OpenOnTheFirstProbe(Line& line) {
    const uint32_t error = Open(line);
    if (line.handle) {
        EXPECT_EQ(line.handle->identifyAttempts, 1u) << "the first read waited for the answer";
    }
    return error;
}

// The first read gave up before the answer came; a later attempt took it.
uint32_t OpenOnALaterProbe(Line& line) {
    const uint32_t error = Open(line);
    if (line.handle) {
        EXPECT_GE(line.handle->identifyAttempts, 2u) << "the first read gave up at its limit";
    }
    return error;
}

uint32_t StartProgram(Line& line) {
    const uint32_t result = StartKxProgram(line.handle, 0);
    if (result == 0) {
        EXPECT_EQ(line.box->State().mode, 1) << "the program runs";
    }
    return result;
}

uint32_t ReadProgramName(Line& line) {
    char name[250] = {};
    const uint32_t result = GetKxProgramName(line.handle, 0, sizeof name, name);
    if (result == 0) {
        EXPECT_EQ(std::string(name), line.box->Program(0).NameText());
    }
    return result;
}

uint32_t Download(Line& line) {
    const uint32_t result = DownloadKxProgram(line.handle, KX_MEM_FLASH2, kImage.data(), uint32_t(kImage.size()),
                                              KX_DOWNLOAD_STORE, "late", 4);
    if (result == 0) {
        EXPECT_EQ(line.box->PeekRange(line.box->Layout().flash2Start, kImage.size()), kImage);
    }
    return result;
}

enum class Stage { Open, Command };  // the late answer belongs to the open, or to a command on an open box

struct WaitCase {
    const char* name;
    Stage stage;
    uint32_t limitMs;  // the wait under test
    BoxCommand late;   // the command whose answer comes late
    std::vector<Fault> faults;
    uint32_t (*call)(Line&);
    uint32_t expected;
    bool inside;  // the answer comes inside the wait
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

const WaitCase kCases[] = {
    {"FirstIdentificationReadInside", Stage::Open, 1000, BoxCommand::TavoProbe, {Fault::Delay(800)},
     OpenOnTheFirstProbe, 0, true},
    // The later probes go unanswered, so the late answer is the only one.
    {"FirstIdentificationReadPast", Stage::Open, 1000, BoxCommand::TavoProbe,
     {Fault::Delay(1150), Fault::Silence(), Fault::Silence()}, OpenOnALaterProbe, 0, false},
    // Every read after the first identification attempt waits 200 ms; the
    // device information of the open stands for them.
    {"LaterReadInside", Stage::Open, 200, BoxCommand::DeviceInfo, {Fault::Delay(100)}, Open, 0, true},
    {"LaterReadPast", Stage::Open, 200, BoxCommand::DeviceInfo, {Fault::Delay(450)}, Open,
     KXLIB_ERR_READ_COM_NOTHING, false},
    {"StartAnswerInside", Stage::Command, 5000, BoxCommand::StartProgram, {Fault::Delay(4500)}, StartProgram, 0,
     true},
    {"StartAnswerPast", Stage::Command, 5000, BoxCommand::StartProgram, {Fault::Delay(5500)}, StartProgram,
     KXLIB_ERR_READ_COM_NOTHING, false},
    {"ProgramNameInside", Stage::Command, 5000, BoxCommand::ProgramName, {Fault::Delay(4500)}, ReadProgramName, 0,
     true},
    {"ProgramNamePast", Stage::Command, 5000, BoxCommand::ProgramName, {Fault::Delay(5500)}, ReadProgramName,
     KXLIB_ERR_READ_COM_NOTHING, false},
    {"DownloadStartAnswerInside", Stage::Command, 12000, BoxCommand::DownloadStart, {Fault::Delay(10800)},
     Download, 0, true},
    {"DownloadStartAnswerPast", Stage::Command, 12000, BoxCommand::DownloadStart, {Fault::Delay(13200)},
     Download, KXLIB_ERR_READ_COM, false},
    {"BlockAnswerInside", Stage::Command, 10000, BoxCommand::DownloadBlock, {Fault::Delay(9000)}, Download, 0,
     true},
    {"BlockAnswerPast", Stage::Command, 10000, BoxCommand::DownloadBlock, {Fault::Delay(11000)}, Download,
     KXLIB_ERR_READ_COM_NOTHING, false},
};

class SerialWait : public ::testing::TestWithParam<WaitCase> {
protected:
    void SetUp() override {
        setenv("KXLIB_USB_DRIVER", "none", 1);
        line.box = cmdtest::MakeTestBox();
        pty = std::make_unique<kxsim::VirtualBoxPty>(line.box);
        setenv("KXLIB_COM1", pty->SlavePath().c_str(), 1);
        ASSERT_EQ(InitKxLib(), KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS);
    }
    void TearDown() override {
        CloseKxLib();
        pty.reset();
        unsetenv("KXLIB_COM1");
    }

    Line line;
    std::unique_ptr<kxsim::VirtualBoxPty> pty;
};

TEST_P(SerialWait, OutcomeAndTimeFollowTheLimit) {
    const WaitCase& c = GetParam();
    if (c.stage == Stage::Command) {
        ASSERT_EQ(Open(line), 0u);
    }
    line.box->AddFaults(c.late, c.faults);

    const auto start = Clock::now();
    const uint32_t result = c.call(line);
    const auto elapsed = Clock::now() - start;

    EXPECT_EQ(result, c.expected) << std::hex << result;
    EXPECT_LT(line.box->PendingFaults(c.late), c.faults.size()) << "the late answer was the one asked for";
    const milliseconds limit(c.limitMs);
    EXPECT_LE(elapsed, kxtest::WaitBound(limit)) << "waited longer than " << c.limitMs << " ms";
    if (!c.inside) {
        EXPECT_GE(elapsed, limit) << "gave up before the whole wait";
    }
}

INSTANTIATE_TEST_SUITE_P(Waits, SerialWait, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
