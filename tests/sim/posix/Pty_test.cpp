// The virtual box on a real pseudo-terminal: replies through the slave
// side, bytes waiting before the host asks, hang-up, and pacing.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "WaitBound.h"
#include "sim/platform/posix/VirtualBoxPty.h"

namespace kxsim {
namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// The host's end: the slave side opened as a program opens a serial port.
class Host {
public:
    // O_NOCTTY keeps the slave from becoming this process's controlling terminal; O_CLOEXEC keeps
    // it from being inherited by programs this process runs.
    explicit Host(const std::string& path) : fd_(open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
    ~Host() {
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

    // An ASSERT inside a void helper leaves only this helper on a short write; the test body goes
    // on after recording the failure.
    void Write(const Bytes& bytes) { ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

    // Reads until `count` bytes came, the line ended, or the deadline passed.
    Bytes Read(size_t count, std::chrono::milliseconds within = std::chrono::milliseconds(5000)) {
        Bytes out;
        const auto deadline = Clock::now() + within;
        while (out.size() < count) {
            // The time left is recomputed on every pass, so all the polls together stay within
            // `within`.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) break;
            pollfd p{fd_, POLLIN, 0};
            // A poll timeout (0) or error (<0) stops the read without marking the line as ended.
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            uint8_t buffer[256];
            // It reads no more than is still missing, so any bytes beyond `count` stay in the line
            // for the next Read.
            const ssize_t n = read(fd_, buffer, std::min(sizeof buffer, count - out.size()));
            // A read of 0 bytes or an error right after poll reported data is taken as a hang-up
            // and recorded in ended_.
            if (n <= 0) {
                ended_ = true;
                break;
            }
            out.insert(out.end(), buffer, buffer + n);
        }
        return out;
    }
    bool Ended() const { return ended_; }

private:
    int fd_;
    bool ended_ = false;
};

// These are the same 14 bytes that TavoProbe builds in the serial frame tests.
const Bytes kTavoProbe{0xA1, 'k', 'x', '-', 'T', 'a', 'v', 'o', '-', 'O', 'N', '-', 'V', '1'};
const Bytes kTavoAnswer{0x5E, 0x03, 0x00, 0x3A, 0x01};

TEST(VirtualBoxPty, AnswersThroughTheSlaveSideAndSurvivesReopening) {
    VirtualBoxPty pty(std::make_shared<VirtualBox>());
    // Each round opens the slave again after the previous Host has closed it; the box must still
    // answer the second time.
    for (int round = 0; round < 2; ++round) {
        Host host(pty.SlavePath());
        ASSERT_TRUE(host.ok());
        host.Write(kTavoProbe);
        EXPECT_EQ(host.Read(5), kTavoAnswer);
    }
    // Both rounds' probes were recorded: 2 × 14 = 28 bytes.
    EXPECT_EQ(pty.Box().SerialReceived().size(), 2 * kTavoProbe.size());
}

TEST(VirtualBoxPty, RawBytesWaitInTheLineBeforeTheHostAsks) {
    VirtualBoxPty pty(std::make_shared<VirtualBox>());
    // The bytes are sent before any host has the slave open, so they must wait in the line for the
    // first read.
    pty.SendRaw({0x13, 0x37, 0x00});
    Host host(pty.SlavePath());
    ASSERT_TRUE(host.ok());
    EXPECT_EQ(host.Read(3), (Bytes{0x13, 0x37, 0x00}));
}

TEST(VirtualBoxPty, HangUpEndsTheHostsReadsAndRemovesThePath) {
    VirtualBoxPty pty(std::make_shared<VirtualBox>());
    Host host(pty.SlavePath());
    ASSERT_TRUE(host.ok());
    pty.HangUp();
    EXPECT_TRUE(pty.HungUp());
    const auto before = Clock::now();
    // Read has a 5000 ms deadline; Ended together with the kAtOnce bound shows it returned because
    // the line ended, not because the deadline ran out.
    EXPECT_TRUE(host.Read(1).empty());
    EXPECT_TRUE(host.Ended());  // at once, not after the read's deadline
    EXPECT_LE(Clock::now() - before, kxtest::kAtOnce);
    struct stat info;
    // stat fails because the slave path is removed on hang-up.
    EXPECT_NE(stat(pty.SlavePath().c_str(), &info), 0);
}

TEST(VirtualBoxPty, VanishFaultHangsUpMidExchange) {
    auto box = std::make_shared<VirtualBox>();
    box->AddFault(BoxCommand::DeviceInfo, Fault::Vanish());
    VirtualBoxPty pty(box);
    Host host(pty.SlavePath());
    ASSERT_TRUE(host.ok());
    host.Write(kTavoProbe);
    // The probe is answered normally; only the device-info request that follows triggers the
    // vanish.
    EXPECT_EQ(host.Read(5), kTavoAnswer);
    host.Write({0xF0, 0x02});
    EXPECT_TRUE(pty.WaitForHangUp(std::chrono::seconds(5)));
    EXPECT_TRUE(host.Read(14).empty());
    EXPECT_TRUE(host.Ended());
}

// One byte takes ten bit times at 2400 baud, about 4.17 ms. The first reply byte needs the 14
// probe bytes out plus 1 back, 15 × 4.166 ms ≈ 62.5 ms; all 5 reply bytes need 19 byte times, ≈
// 79.2 ms.
TEST(VirtualBoxPty, PacingTakesTenBitTimesPerByteBothWays) {
    // 2400 baud: 4.17 ms a byte; 14 bytes out and 5 back need at least 79 ms.
    VirtualBoxPty pty(std::make_shared<VirtualBox>(), 2400);
    Host host(pty.SlavePath());
    ASSERT_TRUE(host.ok());
    const auto start = Clock::now();
    host.Write(kTavoProbe);
    const Bytes first = host.Read(1);
    const auto firstByte = Clock::now() - start;
    const Bytes rest = host.Read(4);
    const auto all = Clock::now() - start;
    EXPECT_EQ(first.size() + rest.size(), 5u);
    EXPECT_GE(firstByte, std::chrono::microseconds(15 * 4166));
    EXPECT_GE(all, std::chrono::microseconds(19 * 4166));

    // With pacing set to 0, the same exchange still delivers the full answer within Read's default
    // deadline.
    pty.SetPacing(0);
    host.Write(kTavoProbe);
    EXPECT_EQ(host.Read(5), kTavoAnswer);
}

TEST(VirtualBoxPty, LateReplyArrivesAfterItsDelay) {
    auto box = std::make_shared<VirtualBox>();
    // The delay is applied to the next probe reply only, and the pty holds that reply back until
    // the delay has passed.
    box->AddFault(BoxCommand::TavoProbe, Fault::Delay(250));
    VirtualBoxPty pty(box);
    Host host(pty.SlavePath());
    ASSERT_TRUE(host.ok());
    const auto start = Clock::now();
    host.Write(kTavoProbe);
    EXPECT_EQ(host.Read(5), kTavoAnswer);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250));
}

}  // namespace
}  // namespace kxsim
