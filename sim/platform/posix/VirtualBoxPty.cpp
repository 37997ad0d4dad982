#include "sim/platform/posix/VirtualBoxPty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace kxsim {

namespace {

[[noreturn]] void ThrowErrno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

void SleepUntil(std::chrono::steady_clock::time_point when) {
    // steady_clock is CLOCK_MONOTONIC on Linux.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    timespec at{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

}  // namespace

VirtualBoxPty::VirtualBoxPty(std::shared_ptr<VirtualBox> box, unsigned baud)
    : box_(std::move(box)), baud_(baud) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) ThrowErrno("posix_openpt");
    char name[128];
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 || ptsname_r(master_, name, sizeof name) != 0) {
        const int saved = errno;
        close(master_);
        errno = saved;
        ThrowErrno("pseudo-terminal slave");
    }
    slavePath_ = name;
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (slave_ < 0 || wake_ < 0) {
        const int saved = errno;
        CloseLine();
        if (wake_ >= 0) close(wake_);
        errno = saved;
        ThrowErrno("pseudo-terminal open");
    }
    // A serial line passes bytes as they are: no echo, no line editing.
    termios raw{};
    tcgetattr(slave_, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    thread_ = std::thread([this] { Run(); });
}

VirtualBoxPty::~VirtualBoxPty() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    Wake();
    thread_.join();
    CloseLine();
    close(wake_);
}

void VirtualBoxPty::Wake() const {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(wake_, &one, sizeof one);
}

void VirtualBoxPty::SendRaw(const std::vector<uint8_t>& bytes) {
    std::unique_lock lock(mutex_);
    if (hungUp_ || stop_) return;
    raw_.insert(raw_.end(), bytes.begin(), bytes.end());
    Wake();
    changed_.wait(lock, [&] { return raw_.empty() || hungUp_ || stop_; });
}

void VirtualBoxPty::HangUp() {
    std::unique_lock lock(mutex_);
    if (stop_) return;
    hangUpAsked_ = true;
    Wake();
    changed_.wait(lock, [&] { return hungUp_; });
}

bool VirtualBoxPty::HungUp() const {
    std::lock_guard lock(mutex_);
    return hungUp_;
}

bool VirtualBoxPty::WaitForHangUp(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return hungUp_; });
}

termios VirtualBoxPty::SlaveSettings() const {
    termios settings{};
    std::lock_guard lock(mutex_);
    if (!hungUp_) tcgetattr(slave_, &settings);
    return settings;
}

std::chrono::nanoseconds VirtualBoxPty::ByteTime() const {
    const unsigned baud = baud_.load();
    return baud == 0 ? std::chrono::nanoseconds(0) : std::chrono::nanoseconds(10'000'000'000ull / baud);
}

void VirtualBoxPty::CloseLine() {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    master_ = slave_ = -1;
}

// Waits until `when`, or less when the pty is asked to stop or hang up;
// false then.
bool VirtualBoxPty::WaitUntil(Clock::time_point when) {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_ || hangUpAsked_) return false;
        }
        const auto now = Clock::now();
        if (now >= when) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - now);
        if (left.count() < 2) {
            SleepUntil(when);  // precise for the short waits of pacing
            return true;
        }
        pollfd wake{wake_, POLLIN, 0};
        poll(&wake, 1, static_cast<int>(left.count()));
        if (wake.revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] ssize_t n = read(wake_, &count, sizeof count);
        }
    }
}

bool VirtualBoxPty::WriteAll(const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(master_, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd fds[2] = {{master_, POLLOUT, 0}, {wake_, POLLIN, 0}};
        poll(fds, 2, 100);
        std::lock_guard lock(mutex_);
        if (stop_ || hangUpAsked_) return false;
    }
    return true;
}

// Writes bytes toward the host, one wire byte time each when paced; the
// first starts on the wire at `earliest` or when the wire is free.  Deadlines
// are absolute, so a late wake-up does not add up over the bytes.
bool VirtualBoxPty::Send(const std::vector<uint8_t>& bytes, Clock::time_point earliest) {
    const auto byteTime = ByteTime();
    if (byteTime.count() == 0) return WriteAll(bytes.data(), bytes.size());
    const auto start = std::max(earliest, outFree_);
    for (size_t i = 0; i < bytes.size(); ++i) {
        outFree_ = start + byteTime * (i + 1);
        if (!WaitUntil(outFree_) || !WriteAll(&bytes[i], 1)) return false;
    }
    return true;
}

// Feeds bytes read from the host to the box and sends its replies; false
// when the line went down meanwhile.
bool VirtualBoxPty::Serve(const uint8_t* data, size_t size) {
    const auto byteTime = ByteTime();
    // Unpaced, the whole chunk goes in at once; paced, byte by byte, so each
    // reply waits for the arrival of the byte that completed its frame.
    const size_t step = byteTime.count() == 0 ? size : 1;
    auto arrival = std::max(Clock::now(), inFree_);
    for (size_t at = 0; at < size; at += step) {
        arrival += byteTime * step;
        inFree_ = arrival;
        for (SerialReply& reply : box_->FeedSerial(data + at, step)) {
            if (reply.vanish) {
                std::lock_guard lock(mutex_);
                hangUpAsked_ = true;
                return false;
            }
            // The reply starts when the frame's last byte has arrived (or
            // its delay later), however late this thread wakes up for it.
            const auto due = arrival + std::chrono::milliseconds(reply.delayMs);
            if (!WaitUntil(due) || !Send(reply.bytes, due)) return false;
        }
    }
    return true;
}

void VirtualBoxPty::Run() {
    uint8_t buffer[4096];
    for (;;) {
        std::vector<uint8_t> raw;
        {
            std::lock_guard lock(mutex_);
            if (stop_ || hangUpAsked_) break;
            raw.swap(raw_);
        }
        if (!raw.empty()) {
            Send(raw, Clock::now());
            std::lock_guard lock(mutex_);
            changed_.notify_all();
            continue;
        }
        pollfd fds[2] = {{master_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] ssize_t n = read(wake_, &count, sizeof count);
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t n = read(master_, buffer, sizeof buffer);
            if (n > 0 && !Serve(buffer, static_cast<size_t>(n))) continue;
        }
    }
    std::lock_guard lock(mutex_);
    if (hangUpAsked_ && !hungUp_) {
        CloseLine();
        hungUp_ = true;
    }
    raw_.clear();
    changed_.notify_all();
}

}  // namespace kxsim
