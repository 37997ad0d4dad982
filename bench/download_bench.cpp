// How fast DownloadKxProgram moves an image into a virtual box on a
// pseudo-terminal:
//   (a) with a box that answers at once: blocks per second, which is the
//       library's own cost per block plus the pty round trip;
//   (b) with a line paced at 38400 baud (10 bit times a byte, both ways):
//       the measured time against the time the wire alone needs for the
//       blocks (134 bytes out and 3 back per block).  The goal is a ratio of
//       at most 1.03: the library adds almost nothing to the wire.
//       The same frames sent by a bare loop on the pty, without the library,
//       show what the simulated line and the scheduler cost by themselves.
//       The library and the bare loop run in turn (library, bare loop,
//       library, ...), so that a change in the machine's load meets both;
//       their ratio is shown pair by pair.
// Every download is read back from the box and compared.  Each case prints
// the least, median and most of its runs.
//
//   download_bench [blocks (a), default 4096] [blocks (b), default 256] [runs (a), default 5]
//                  [pairs of runs (b), default 5]
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchStats.h"
#include "kxlib/KxLib.h"
#include "sim/VirtualBox.h"
#include "sim/platform/posix/VirtualBoxPty.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned kPacedBaud = 38400;
constexpr double kBytesPerBlock = 134.0 + 3.0;
constexpr double kBitsPerByte = 10.0;
constexpr uint32_t kMaxBlocks = 8192;  // the box's whole memory as one program block

// A box whose Flash 1 spans its whole memory, so large images fit.
kxsim::MemoryLayout WideLayout() {
    kxsim::MemoryLayout layout = kxsim::DemoLayout();
    layout.flash1Start = 0;
    layout.flash1End = kxsim::kMemorySize - 1;
    return layout;
}

std::vector<uint8_t> RandomImage(size_t size) {
    std::mt19937 random(1234);
    std::vector<uint8_t> image(size);
    for (uint8_t& byte : image) {
        byte = static_cast<uint8_t>(random());
    }
    return image;
}

// One download of `blocks` full blocks into Flash 1 on a line paced at
// `baud` (0: unpaced).  Seconds, or a negative value when it failed.
double TimeDownload(uint32_t blocks, unsigned baud) {
    auto box = std::make_shared<kxsim::VirtualBox>(kxsim::DemoIdentity(), WideLayout());
    kxsim::VirtualBoxPty pty(box);
    setenv("KXLIB_COM1", pty.SlavePath().c_str(), 1);
    const uint32_t init = InitKxLib();
    if (init != 0 && init != KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS) {
        std::fprintf(stderr, "InitKxLib: %08X\n", init);
        return -1;
    }
    uint32_t error = 0;
    KxDeviceHandle handle = OpenKxCommDevice(1, KX_TAVO_IF_COM, 5, &error);
    if (handle == nullptr) {
        std::fprintf(stderr, "OpenKxCommDevice: %08X\n", error);
        CloseKxLib();
        return -1;
    }
    pty.SetPacing(baud);  // the open itself runs unpaced

    const std::vector<uint8_t> image = RandomImage(size_t{blocks} * 128);
    const auto start = Clock::now();
    const uint32_t result = DownloadKxProgram(handle, KX_MEM_FLASH1, image.data(),
                                              static_cast<uint32_t>(image.size()), KX_DOWNLOAD_STORE, "Bench", 5);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    CloseKxLib();

    if (result != 0) {
        std::fprintf(stderr, "DownloadKxProgram: %08X\n", result);
        return -1;
    }
    if (box->PeekRange(0, image.size()) != image) {
        std::fprintf(stderr, "the box holds other bytes than were sent\n");
        return -1;
    }
    return seconds;
}

// Moves all count bytes with read or write, which may move fewer at a time.
template <class Io, class Bytes>
bool MoveAll(Io io, int fd, Bytes* bytes, size_t count) {
    while (count > 0) {
        const ssize_t n = io(fd, bytes, count);
        if (n <= 0) {
            return false;
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const uint8_t* bytes, size_t count) { return MoveAll(write, fd, bytes, count); }
bool ReadAll(int fd, uint8_t* bytes, size_t count) { return MoveAll(read, fd, bytes, count); }

// The same download as bare frames on the pty, blocking reads and writes,
// no library: leave online mode, the start frame, then the blocks.
double TimeBareLoop(uint32_t blocks, unsigned baud) {
    auto box = std::make_shared<kxsim::VirtualBox>(kxsim::DemoIdentity(), WideLayout());
    kxsim::VirtualBoxPty pty(box, baud);
    const int fd = open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) {
        return -1;
    }
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);

    const std::vector<uint8_t> image = RandomImage(size_t{blocks} * 128);
    const auto start = Clock::now();
    uint8_t answer[3] = {};
    std::vector<uint8_t> frame{0xF0, 0x20};
    bool ok = WriteAll(fd, frame.data(), frame.size()) && ReadAll(fd, answer, 1);
    frame = {0xF3, 0x00, static_cast<uint8_t>(blocks), static_cast<uint8_t>(blocks >> 8), 0x01, 'B'};
    frame.resize(85, 0x00);
    ok = ok && WriteAll(fd, frame.data(), frame.size()) && ReadAll(fd, answer, 1);
    for (uint32_t k = 1; ok && k <= blocks; ++k) {
        const uint8_t* data = image.data() + size_t{k - 1} * 128;
        const uint16_t crc = kxsim::Crc16(data, 128);
        frame = {0xF3, 0xAA, static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8)};
        frame.insert(frame.end(), data, data + 128);
        frame.push_back(static_cast<uint8_t>(crc));
        frame.push_back(static_cast<uint8_t>(crc >> 8));
        ok = WriteAll(fd, frame.data(), frame.size()) && ReadAll(fd, answer, 3) && answer[0] == 0x01;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    close(fd);
    return ok && box->PeekRange(0, image.size()) == image ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const uint32_t fastBlocks = bench::CountArgument(argc, argv, 1, 4096, kMaxBlocks);
    const uint32_t pacedBlocks = bench::CountArgument(argc, argv, 2, 256, kMaxBlocks);
    const unsigned runs = bench::CountArgument(argc, argv, 3, bench::kDefaultRuns, 1000);
    const unsigned pacedRuns = bench::CountArgument(argc, argv, 4, bench::kDefaultRuns, 1000);

    std::vector<double> fast;
    for (unsigned run = 0; run < runs; ++run) {
        const double seconds = TimeDownload(fastBlocks, 0);
        if (seconds < 0) {
            return 1;
        }
        fast.push_back(seconds);
    }
    const bench::Spread fastSpread = bench::SpreadOf(fast);
    std::printf("(a) box answering at once, %u blocks, %u runs: %s; %.0f blocks/s at the median; a block takes %s\n",
                fastBlocks, runs, bench::Describe(fastSpread, "s").c_str(), fastBlocks / fastSpread.median,
                bench::Describe(fastSpread, "us", 1, 1e6 / fastBlocks).c_str());

    std::vector<double> library, bareLoop;
    for (unsigned run = 0; run < pacedRuns; ++run) {
        const double withLibrary = TimeDownload(pacedBlocks, kPacedBaud);
        const double bare = TimeBareLoop(pacedBlocks, kPacedBaud);
        if (withLibrary < 0 || bare < 0) {
            return 1;
        }
        library.push_back(withLibrary);
        bareLoop.push_back(bare);
    }
    const double wire = pacedBlocks * kBytesPerBlock * kBitsPerByte / kPacedBaud;
    const bench::Spread librarySpread = bench::SpreadOf(library);
    const bench::Spread bareSpread = bench::SpreadOf(bareLoop);
    std::printf("(b) line paced at %u baud, %u blocks, wire time %.3f s (134 + 3 bytes a block, 10 bit times a "
                "byte); %u pairs run in turn:\n",
                kPacedBaud, pacedBlocks, wire, pacedRuns);
    std::printf("    library:   %s; against the wire %s (goal <= 1.03)\n",
                bench::Describe(librarySpread, "s").c_str(),
                bench::Describe(bench::Scaled(librarySpread, 1 / wire), "", 4).c_str());
    std::printf("    bare loop: %s; against the wire %s (the same frames without the library)\n",
                bench::Describe(bareSpread, "s").c_str(),
                bench::Describe(bench::Scaled(bareSpread, 1 / wire), "", 4).c_str());
    std::printf("    library / bare loop, pair by pair: %s\n",
                bench::ListOf(bench::PairRatios(library, bareLoop), 4).c_str());
    const double perBlock = 1e6 / pacedBlocks;
    if (bench::DifferenceStandsOut(librarySpread, bareSpread)) {
        std::printf("    the library adds %.1f us a block (median against median)\n",
                    (librarySpread.median - bareSpread.median) * perBlock);
    } else {
        std::printf("    the library's own cost is inside the spread of the runs (%.1f us a block)\n",
                    std::max(librarySpread.Range(), bareSpread.Range()) * perBlock);
    }
    return 0;
}
