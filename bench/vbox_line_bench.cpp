// What the virtual box's serial line costs by itself, without the library:
// a bare host on the slave side sends a download (start frame and data
// blocks) and reads every answer.  Shows blocks per second with a box that
// answers at once, and, with every byte paced at 38400 baud, the ratio of the
// measured time to the time the wire alone needs (134 bytes out and 3 back
// per block).  A library download over the same line cannot do better.
// Each case shows the least, median and most of its runs.
//
//   vbox_line_bench [blocks unpaced, default 1024] [blocks paced, default 256] [runs, default 5]
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/BenchStats.h"
#include "sim/platform/posix/VirtualBoxPty.h"

namespace {

using Clock = std::chrono::steady_clock;

bool ReadExactly(int fd, uint8_t* out, size_t count) {
    size_t got = 0;
    while (got < count) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) return false;
        const ssize_t n = read(fd, out + got, count - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

bool Exchange(int fd, const std::vector<uint8_t>& frame, uint8_t* answer, size_t answerSize) {
    return write(fd, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size()) &&
           ReadExactly(fd, answer, answerSize);
}

// Seconds for one download of `blocks` blocks into RAM; negative on failure.
double Download(unsigned baud, uint16_t blocks) {
    auto box = std::make_shared<kxsim::VirtualBox>();
    kxsim::MemoryLayout layout = kxsim::DemoLayout();
    layout.ramEnd = layout.ramStart + blocks * 128u - 1;  // room for any block count asked
    box->SetLayout(layout);
    kxsim::VirtualBoxPty line(box, baud);
    const int fd = open(line.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return -1;

    uint8_t answer[3];
    std::vector<uint8_t> start{0xF3, kxsim::kRam, uint8_t(blocks), uint8_t(blocks >> 8), 1};
    start.resize(85, ' ');
    if (!Exchange(fd, {0xF0, 0x20}, answer, 1) || !Exchange(fd, start, answer, 1) || answer[0] != kxsim::kRam) {
        close(fd);
        return -1;
    }
    const auto begin = Clock::now();
    std::vector<uint8_t> frame(134);
    for (uint16_t k = 1; k <= blocks; ++k) {
        frame[0] = 0xF3;
        frame[1] = 0xAA;
        frame[2] = uint8_t(k);
        frame[3] = uint8_t(k >> 8);
        for (int i = 0; i < 128; ++i) frame[4 + i] = uint8_t(k * 31 + i);
        const uint16_t crc = kxsim::Crc16(&frame[4], 128);
        frame[132] = uint8_t(crc);
        frame[133] = uint8_t(crc >> 8);
        if (!Exchange(fd, frame, answer, 3) || answer[0] != 0x01) {
            close(fd);
            return -1;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    close(fd);
    return seconds;
}

// Seconds of each of `runs` downloads; empty when one failed.
std::vector<double> Downloads(unsigned baud, uint16_t blocks, unsigned runs) {
    std::vector<double> seconds;
    for (unsigned run = 0; run < runs; ++run) {
        const double taken = Download(baud, blocks);
        if (taken < 0) {
            std::fprintf(stderr, "download at %u baud failed\n", baud);
            return {};
        }
        seconds.push_back(taken);
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    constexpr unsigned kMostBlocks = 6144;
    const auto fastBlocks = static_cast<uint16_t>(bench::CountArgument(argc, argv, 1, 1024, kMostBlocks));
    const auto pacedBlocks = static_cast<uint16_t>(bench::CountArgument(argc, argv, 2, 256, kMostBlocks));
    const unsigned runs = bench::CountArgument(argc, argv, 3, bench::kDefaultRuns, 1000);

    const std::vector<double> fast = Downloads(0, fastBlocks, runs);
    if (fast.empty()) return 1;
    const bench::Spread fastSpread = bench::SpreadOf(fast);
    std::printf("unpaced, %u blocks, %u runs: %s; %.0f blocks/s at the median\n", fastBlocks, runs,
                bench::Describe(fastSpread, "s").c_str(), fastBlocks / fastSpread.median);

    const unsigned baud = 38400;
    const std::vector<double> paced = Downloads(baud, pacedBlocks, runs);
    if (paced.empty()) return 1;
    const double wire = pacedBlocks * (134.0 + 3.0) * 10.0 / baud;
    const bench::Spread pacedSpread = bench::SpreadOf(paced);
    std::printf("paced at %u baud, %u blocks, %u runs, wire alone %.3f s: %s; against the wire %s\n", baud,
                pacedBlocks, runs, wire, bench::Describe(pacedSpread, "s").c_str(),
                bench::Describe(bench::Scaled(pacedSpread, 1 / wire), "", 4).c_str());
    return 0;
}
