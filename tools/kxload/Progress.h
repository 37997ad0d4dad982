// Download progress on standard error: a bar on one line, redrawn at most ten
// times a second, when it is a terminal; plain lines at every tenth of the
// way when it is not; nothing with --quiet.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace kxload {

enum class ProgressStyle { Bar, Lines, Quiet };

// Bar on a terminal, Lines elsewhere, Quiet when asked.
ProgressStyle ChooseProgressStyle(bool quiet);

class DownloadProgress {
public:
    explicit DownloadProgress(ProgressStyle style);

    // The library's progress callback (KxProgressFn) with a DownloadProgress
    // as context: shows the progress, and asks the library to stop after the
    // current block once Ctrl-C came.
    static int Callback(void* context, uint32_t done, uint32_t total);
    // Ends the bar's line.
    void Finish();

private:
    using Clock = std::chrono::steady_clock;

    void Update(uint32_t done, uint32_t total);
    std::string BarLine(uint32_t done, uint32_t total, double seconds) const;

    ProgressStyle style_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastDrawn_{};
    bool drawn_ = false;
    int lastTenth_ = -1;
};

}  // namespace kxload
