// The progress of a download on its way from the library to the window.  The
// library reports on the work's thread, inside its lock; each report is kept
// and only the latest is handed to the window, so a fast line cannot flood
// the window with reports it would paint over anyway.  The window's answer,
// a cancel, goes back the same way.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct ProgressSample {
    uint32_t done = 0;   // blocks accepted
    uint32_t total = 0;  // blocks in all
    double seconds = 0;  // since the box took the download start (done 0)
};

class DownloadProgress : public std::enable_shared_from_this<DownloadProgress> {
public:
    using Post = std::function<void(std::function<void()>)>;
    using Show = std::function<void(const ProgressSample&)>;
    // post hands a task to the window's thread; show runs there.
    DownloadProgress(Post post, Show show) : post_(std::move(post)), show_(std::move(show)) {}

    // The library's KxProgressFn; context is the DownloadProgress.
    static int Report(void* context, uint32_t done, uint32_t total);

    // Asks the library to stop after the current block.
    void Cancel() { cancel_ = true; }
    bool Cancelled() const { return cancel_; }

private:
    using Clock = std::chrono::steady_clock;
    void ShowLatest();

    Post post_;
    Show show_;
    std::atomic<bool> cancel_{false};
    std::mutex mutex_;
    ProgressSample latest_;
    Clock::time_point started_{};
    bool posted_ = false;  // a hand-over is on its way to the window
};

// What the window shows: "12 of 1024 blocks (1%)"; and the rate with the
// time left, from the bytes sent since the start and the bytes still to go
// (a blank before the first block).
std::string BlocksText(uint32_t done, uint32_t total);
std::string RateText(uint64_t bytesSent, double seconds, uint64_t bytesLeft);
