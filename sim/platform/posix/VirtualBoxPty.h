// A virtual box on a pseudo-terminal.  The master side belongs to a thread
// that feeds every byte it reads to the box and writes the box's replies
// back; the slave side is the "serial port" a host opens (point KXLIB_COM<n>
// at SlavePath()).  The pty keeps a slave descriptor of its own open, in raw
// mode, so the line stays up while the host closes and opens the port.
//
// Optional pacing makes the line as slow as a real one: every byte takes 10
// bit times at the given baud rate, in both directions (a reply starts only
// when the last byte of its frame has crossed the wire).
#pragma once

#include <termios.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/VirtualBox.h"

namespace kxsim {

class VirtualBoxPty {
public:
    // Opens the pseudo-terminal and starts the thread; throws std::system_error
    // when the system has no pseudo-terminal to give.  baud 0: no pacing.
    explicit VirtualBoxPty(std::shared_ptr<VirtualBox> box, unsigned baud = 0);
    ~VirtualBoxPty();
    VirtualBoxPty(const VirtualBoxPty&) = delete;
    VirtualBoxPty& operator=(const VirtualBoxPty&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    VirtualBox& Box() const { return *box_; }
    const std::shared_ptr<VirtualBox>& BoxPtr() const { return box_; }

    // Paces every later byte at this rate (10 bit times a byte); 0 stops pacing.
    void SetPacing(unsigned baud) { baud_.store(baud); }
    unsigned Pacing() const { return baud_.load(); }

    // Puts bytes on the line toward the host, unasked (line noise, stale
    // bytes waiting before the first probe).  Returns once they are written.
    void SendRaw(const std::vector<uint8_t>& bytes);

    // The box vanishes: the master side closes, the host's reads fail or end,
    // and the slave path goes away.  Returns once it has happened.
    void HangUp();
    bool HungUp() const;
    // Waits for a hang-up (also one that a Vanish fault caused); false on time-out.
    bool WaitForHangUp(std::chrono::milliseconds timeout) const;

    // The line settings as the slave side has them now (what the host set).
    // Zeroed after a hang-up.
    termios SlaveSettings() const;

private:
    using Clock = std::chrono::steady_clock;

    void Run();
    void Wake() const;
    bool Serve(const uint8_t* data, size_t size);
    bool Send(const std::vector<uint8_t>& bytes, Clock::time_point earliest);
    bool WriteAll(const uint8_t* data, size_t size);
    bool WaitUntil(Clock::time_point when);
    void CloseLine();
    std::chrono::nanoseconds ByteTime() const;

    std::shared_ptr<VirtualBox> box_;
    std::atomic<unsigned> baud_;
    int master_ = -1;
    int slave_ = -1;
    int wake_ = -1;
    std::string slavePath_;
    Clock::time_point inFree_{}, outFree_{};  // when each direction of the wire is free again

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stop_ = false;
    bool hangUpAsked_ = false;
    bool hungUp_ = false;
    std::vector<uint8_t> raw_;  // bytes SendRaw waits to have written
    std::thread thread_;
};

}  // namespace kxsim
