// A bare pseudo-terminal for tests of the serial port layer: the test plays
// the box on the master side, the library opens the slave path.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <unistd.h>
#include <vector>

class RawPty {
public:
    RawPty()
    {
        char name[128] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0) {
            path_ = name;
        }
    }
    ~RawPty()
    {
        CloseMaster();
        if (slave_ >= 0) {
            close(slave_);
        }
    }
    RawPty(const RawPty&) = delete;
    RawPty& operator=(const RawPty&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& slavePath() const { return path_; }
    int master() const { return master_; }

    // The box vanishes: the other side then sees a hang-up.
    void CloseMaster()
    {
        if (master_ >= 0) {
            close(master_);
            master_ = -1;
        }
    }

    bool Send(const std::vector<uint8_t>& bytes) const
    {
        return write(master_, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }

    // Collects count bytes from the master side, waiting at most timeout.
    std::vector<uint8_t> Receive(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const
    {
        std::vector<uint8_t> bytes;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (bytes.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd pfd{master_, POLLIN, 0};
            if (left.count() <= 0 || poll(&pfd, 1, int(left.count())) <= 0) {
                break;
            }
            uint8_t chunk[256];
            const ssize_t n = read(master_, chunk, std::min(sizeof chunk, count - bytes.size()));
            if (n <= 0) {
                break;
            }
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
        return bytes;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string path_;
};
