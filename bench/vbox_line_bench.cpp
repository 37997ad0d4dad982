// What the virtual box's serial line costs by itself, without the library:
// a bare host on the slave side sends a download (start frame and data
// blocks) and reads every answer.  Shows blocks per second with a box that
// answers at once, and, with every byte paced at 38400 baud, the ratio of the
// measured time to the time the wire alone needs (134 bytes out and 3 back
// per block).  A library download over the same line cannot do better.
//
//   vbox_line_bench [blocks, default 1024]
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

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

}  // namespace

int main(int argc, char** argv) {
    const long asked = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1024;
    if (asked < 1 || asked > 6144) {
        std::fprintf(stderr, "usage: vbox_line_bench [blocks 1..6144]\n");
        return 2;
    }
    const uint16_t blocks = static_cast<uint16_t>(asked);

    const double fast = Download(0, blocks);
    if (fast < 0) {
        std::fprintf(stderr, "unpaced download failed\n");
        return 1;
    }
    std::printf("unpaced: %u blocks in %.3f s, %.0f blocks/s\n", blocks, fast, blocks / fast);

    const unsigned baud = 38400;
    const double paced = Download(baud, blocks);
    if (paced < 0) {
        std::fprintf(stderr, "paced download failed\n");
        return 1;
    }
    const double wire = blocks * (134.0 + 3.0) * 10.0 / baud;
    std::printf("paced at %u baud: %.3f s, wire alone %.3f s, ratio %.4f\n", baud, paced, wire, paced / wire);
    return 0;
}
