// The POSIX serial port layer against real pseudo-terminals.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "WaitBound.h"
#include "kxlib/KxLibState.h"
#include "kxlib/platform/KxSerialPort.h"
#include "kxlib/posix/RawPty.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A port opened on a fresh pseudo-terminal, closed at the end of the test.
class SerialPortTest : public ::testing::Test {
protected:
    // Each ASSERT ends SetUp at the first failure; a failed open leaves port null, so TearDown
    // then skips the close.
    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        ASSERT_EQ(KxSerialPortOpen(pty.slavePath().c_str(), &port), 0u);
        ASSERT_EQ(KxSerialPortConfigure(port, 38400, &state), 0u);
    }
    // Only a non-null port is closed, so a test that closes the port itself must set it to null
    // first, or the fixture closes it a second time.
    void TearDown() override
    {
        if (port) {
            EXPECT_EQ(KxSerialPortClose(port), 0u);
        }
    }
    // The struct is value-initialised, so every field but readConstantMs reaches
    // KxSerialPortSetTimeouts as zero, not just the one being changed.
    void SetReadConstant(uint32_t ms)
    {
        KxCommTimeouts timeouts{};
        timeouts.readConstantMs = ms;
        ASSERT_EQ(KxSerialPortSetTimeouts(port, timeouts), 0u);
    }

    // The tests play the device on the master end, and the port under test opens the slave path.
    RawPty pty;
    KxSerialPort* port = nullptr;
    // Receives the line settings that KxSerialPortConfigure reports as applied.
    KxCommState state{};
};

// COM n defaults to /dev/ttyS(n-1) unless KXLIB_COM<n> holds a non-empty path; numbers 0 and 5 are
// refused outright.
TEST(SerialPortPath, EnvironmentOverridesTheDefaultDevice)
{
    // 64 bytes is too small for the 100-character value set later, which exercises the refusal.
    char path[64];
    // Cleared first so the default case does not depend on the environment the test was started
    // from.
    unsetenv("KXLIB_COM2");
    ASSERT_TRUE(KxSerialPortPath(2, path, sizeof path));
    EXPECT_STREQ(path, "/dev/ttyS1");

    setenv("KXLIB_COM2", "/dev/ttyUSB0", 1);
    ASSERT_TRUE(KxSerialPortPath(2, path, sizeof path));
    EXPECT_STREQ(path, "/dev/ttyUSB0");
    ASSERT_TRUE(KxSerialPortPath(1, path, sizeof path));
    EXPECT_STREQ(path, "/dev/ttyS0") << "one port's variable leaves the others alone";

    setenv("KXLIB_COM2", "", 1);
    ASSERT_TRUE(KxSerialPortPath(2, path, sizeof path));
    EXPECT_STREQ(path, "/dev/ttyS1") << "an empty variable counts as unset";
    unsetenv("KXLIB_COM2");

    EXPECT_FALSE(KxSerialPortPath(0, path, sizeof path));
    EXPECT_FALSE(KxSerialPortPath(5, path, sizeof path));
    setenv("KXLIB_COM4", std::string(100, 'x').c_str(), 1);
    EXPECT_FALSE(KxSerialPortPath(4, path, sizeof path)) << "a path that does not fit is refused, not cut";
    unsetenv("KXLIB_COM4");
}

// A temporary directory holding one plain file yields each kind of bad path, so every failure can
// be checked against its error code.
TEST(SerialPortOpen, FailuresMapToTheirCodes)
{
    char dirTemplate[] = "/tmp/kxportXXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    const std::string file = dir + "/plain";
    // The file is created empty and its descriptor closed at once; only its existence matters to
    // the cases.
    close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));

    // A missing path and a path through a file both mean "not found"; an existing path that is not
    // a terminal means "cannot open".
    const struct {
        std::string path;
        uint32_t code;
    } cases[] = {
        {dir + "/missing", KXLIB_ERR_PORT_NOT_FOUND},
        {file + "/below-a-file", KXLIB_ERR_PORT_NOT_FOUND},
        {dir, KXLIB_ERR_OPEN_COM},   // a directory is no port
        {file, KXLIB_ERR_OPEN_COM},  // nor is a plain file
    };
    for (const auto& c : cases) {
        // Starting from a non-null sentinel proves that a failed open writes nullptr rather than
        // leaving the output untouched.
        KxSerialPort* port = reinterpret_cast<KxSerialPort*>(1);
        EXPECT_EQ(KxSerialPortOpen(c.path.c_str(), &port), c.code) << c.path;
        EXPECT_EQ(port, nullptr) << c.path;
    }

    // The file goes first because rmdir only removes an empty directory.
    unlink(file.c_str());
    rmdir(dir.c_str());
}

// The errno mapping is checked directly: EBUSY, EWOULDBLOCK and EACCES all become access denied,
// while another error such as EIO stays a plain open failure.
TEST(SerialPortOpen, BusyAndLockedErrorsMeanAccessDenied)
{
    EXPECT_EQ(KxSerialOpenErrorCode(EBUSY), KXLIB_ERR_ACCESS_DENIED);
    EXPECT_EQ(KxSerialOpenErrorCode(EWOULDBLOCK), KXLIB_ERR_ACCESS_DENIED);
    EXPECT_EQ(KxSerialOpenErrorCode(EACCES), KXLIB_ERR_ACCESS_DENIED);
    EXPECT_EQ(KxSerialOpenErrorCode(EIO), KXLIB_ERR_OPEN_COM);
}

// The open port must refuse a second open from this process and from a child, then open again once
// it has been closed.
TEST_F(SerialPortTest, PortIsHeldExclusively)
{
    KxSerialPort* second = nullptr;
    EXPECT_EQ(KxSerialPortOpen(pty.slavePath().c_str(), &second), KXLIB_ERR_ACCESS_DENIED)
        << "a second descriptor of this process";
    EXPECT_EQ(second, nullptr);

    // The child reports through its exit status, 0 only if its open was denied; _exit ends it
    // without running atexit handlers or static destructors.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        KxSerialPort* other = nullptr;
        _exit(KxSerialPortOpen(pty.slavePath().c_str(), &other) == KXLIB_ERR_ACCESS_DENIED ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "another process is kept out";

    // Nulling port stops TearDown from closing the closed handle; it closes the reopened one
    // instead.
    ASSERT_EQ(KxSerialPortClose(port), 0u);
    port = nullptr;
    ASSERT_EQ(KxSerialPortOpen(pty.slavePath().c_str(), &port), 0u) << "free again once closed";
}

TEST(SerialPortLine, SlaveSideSeesRaw8N1AtTheAskedRate)
{
    // Two rates show that the line speed follows the argument rather than a fixed value.
    for (const auto& [baud, speed] : {std::pair{38400u, B38400}, std::pair{9600u, B9600}}) {
        RawPty pty;
        ASSERT_TRUE(pty.ok());
        KxSerialPort* port = nullptr;
        ASSERT_EQ(KxSerialPortOpen(pty.slavePath().c_str(), &port), 0u);
        KxCommState stored{};
        ASSERT_EQ(KxSerialPortConfigure(port, baud, &stored), 0u);

        termios line{};
        ASSERT_EQ(tcgetattr(pty.master(), &line), 0);  // the slave's settings
        EXPECT_EQ(cfgetispeed(&line), speed) << baud;
        EXPECT_EQ(cfgetospeed(&line), speed) << baud;
        EXPECT_EQ(line.c_cflag & CSIZE, tcflag_t(CS8));
        EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u) << "no parity, 1 stop bit, no RTS/CTS";
        EXPECT_EQ(line.c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL));
        // Any of these input flags would stop bytes, translate CR and LF, strip the high bit or
        // mark errors, so all must be off for binary frames.
        EXPECT_EQ(line.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT | PARMRK), 0u);
        EXPECT_EQ(line.c_oflag & OPOST, 0u);
        EXPECT_EQ(line.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
        EXPECT_EQ(stored.baudRate, baud) << "the slot keeps what was applied";
        EXPECT_EQ(stored.dataBits, 8);
        EXPECT_EQ(stored.parity, 0);
        EXPECT_EQ(stored.stopBits, 1);
        EXPECT_EQ(KxSerialPortClose(port), 0u);
    }
}

TEST_F(SerialPortTest, BytesPassUntranslatedBothWays)
{
    // CR, LF, XON, XOFF, ^C, NUL, DEL, 0xFF: each would be eaten or changed
    // by a cooked line.
    const std::vector<uint8_t> frame{0x0D, 0x0A, 0x11, 0x13, 0x03, 0x00, 0x7F, 0xFF, 0x04};
    // Writing is checked first: Receive reads from the master whatever the port wrote.
    ASSERT_TRUE(KxSerialPortWrite(port, frame.data(), frame.size()));
    EXPECT_EQ(pty.Receive(frame.size()), frame);

    // Five seconds gives the read time enough; a complete read returns early, as
    // ReadCollectsPiecesAndReturnsOnceComplete shows.
    SetReadConstant(5000);
    ASSERT_TRUE(pty.Send(frame));
    std::vector<uint8_t> got(frame.size());
    EXPECT_EQ(KxSerialPortRead(port, got.data(), got.size()), long(frame.size()));
    EXPECT_EQ(got, frame);
    // With ECHO off, bytes the master sent must not come back to it.
    EXPECT_EQ(pty.Receive(1, milliseconds(100)), std::vector<uint8_t>{}) << "nothing echoed back";
}

// Only 2 of the 5 bytes asked for ever arrive, so the read returns 2, but only once the full 300
// ms have passed.
TEST_F(SerialPortTest, ReadWaitsTheWholeConstantForMissingBytes)
{
    SetReadConstant(300);
    ASSERT_TRUE(pty.Send({0x5E, 0x03}));
    uint8_t buffer[5] = {};
    const auto start = Clock::now();
    EXPECT_EQ(KxSerialPortRead(port, buffer, sizeof buffer), 2);
    const auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, milliseconds(300)) << "no early return while time remains";
    EXPECT_LE(elapsed, kxtest::WaitBound(milliseconds(300)));
    EXPECT_EQ(buffer[0], 0x5E);
    EXPECT_EQ(buffer[1], 0x03);

    // With a zero constant and nothing waiting, the read returns 0 at once.
    SetReadConstant(0);
    EXPECT_EQ(KxSerialPortRead(port, buffer, sizeof buffer), 0) << "a zero constant only takes what waits";
}

// 14 bytes about 5 ms apart arrive in roughly 70 ms, far inside the 20000 ms constant; the read
// must return right after the last one.
TEST_F(SerialPortTest, ReadCollectsPiecesAndReturnsOnceComplete)
{
    SetReadConstant(20000);
    const std::vector<uint8_t> reply{0xFD, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    // The time is kept as a tick count so the sender thread can publish it through an atomic; it
    // is stamped just before each Send.
    std::atomic<Clock::rep> lastSent{0};
    std::thread box([&] {
        for (uint8_t byte : reply) {
            std::this_thread::sleep_for(milliseconds(5));  // a slow sender, byte by byte
            lastSent.store(Clock::now().time_since_epoch().count());
            pty.Send({byte});
        }
    });
    std::vector<uint8_t> got(reply.size());
    const long n = KxSerialPortRead(port, got.data(), got.size());
    const auto returned = Clock::now();
    // Joined before the checks; destroying a joinable std::thread would call std::terminate.
    box.join();
    EXPECT_EQ(n, long(reply.size()));
    EXPECT_EQ(got, reply);
    EXPECT_LE(returned - Clock::time_point(Clock::duration(lastSent.load())), kxtest::kAtOnce)
        << "returns when complete, not at the constant";
}

// Bytes queued before the discard are dropped, and a byte sent afterwards still arrives.
TEST_F(SerialPortTest, DiscardDropsWaitingBytesOnly)
{
    ASSERT_TRUE(pty.Send({0xAA, 0x55, 0xD2, 0x5E, 0xFD}));
    KxSerialPortDiscardInput(port);
    ASSERT_TRUE(pty.Send({0xD2}));
    SetReadConstant(2000);
    uint8_t buffer[2] = {};
    EXPECT_EQ(KxSerialPortRead(port, buffer, 1), 1);
    EXPECT_EQ(buffer[0], 0xD2);
    // A short constant is enough to prove the queue is empty without a long wait.
    SetReadConstant(50);
    EXPECT_EQ(KxSerialPortRead(port, buffer, 1), 0) << "nothing of the garbage left";
}

// Once the master is closed, reads fail with -1 at once instead of waiting out the 20 s constant,
// repeated reads fail the same way, and writes fail too.
TEST_F(SerialPortTest, VanishedDeviceFailsAtOnce)
{
    SetReadConstant(20000);
    pty.CloseMaster();
    uint8_t buffer[5];
    const auto start = Clock::now();
    EXPECT_EQ(KxSerialPortRead(port, buffer, sizeof buffer), -1);
    EXPECT_EQ(KxSerialPortRead(port, buffer, sizeof buffer), -1) << "and again, without waiting";
    EXPECT_LE(Clock::now() - start, kxtest::kAtOnce);
    const uint8_t frame[2] = {0xF0, 0x02};
    EXPECT_FALSE(KxSerialPortWrite(port, frame, sizeof frame));
}

TEST_F(SerialPortTest, WriteGivesUpOnAPeerThatTakesNothing)
{
    // Far more than the line's buffers hold; the box never reads.
    const std::vector<uint8_t> flood(1 << 20, 0x55);
    const auto start = Clock::now();
    EXPECT_FALSE(KxSerialPortWrite(port, flood.data(), flood.size()));
    // The write gives up after 2 s without progress.  A pty takes one more
    // piece when the first of them ends, so the write waits out two.
    EXPECT_LE(Clock::now() - start, kxtest::WaitBound(milliseconds(2 * 2000)));
}

// The master closes while a 20 s read is waiting; the read reports -1 rather than a byte count and
// returns promptly.
TEST_F(SerialPortTest, VanishingMidReadEndsTheWait)
{
    SetReadConstant(20000);
    std::thread box([&] {
        pty.Send({0x5E});
        pty.CloseMaster();
    });
    uint8_t buffer[5];
    const auto start = Clock::now();
    EXPECT_EQ(KxSerialPortRead(port, buffer, sizeof buffer), -1);
    EXPECT_LE(Clock::now() - start, kxtest::kAtOnce);
    box.join();
}

}  // namespace
