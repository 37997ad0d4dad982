// Progress of a long step (the download, the read-back of --verify) on
// standard error: on a terminal a bar on one line, fitted to the terminal's
// width at every redraw and never longer, redrawn at most ten times a second;
// elsewhere a plain line at every tenth of the way; nothing with --quiet.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace kxload {

enum class ProgressStyle { Bar, Lines, Quiet };

// Bar on a terminal, Lines elsewhere, Quiet when asked.
ProgressStyle ChooseProgressStyle(bool quiet);

// The bar's line for a terminal `columns` wide: "download [####....] 12/24
// blocks  50%  10.2 kB/s  0:05 left", with less of it as the width shrinks,
// always shorter than `columns` so the terminal never wraps it.
std::string ProgressLine(const char* label, uint32_t done, uint32_t total, double seconds, unsigned columns);

class Progress {
public:
    // label: "download", "verify".
    Progress(ProgressStyle style, const char* label);

    // done of total blocks.
    void Update(uint32_t done, uint32_t total);
    // Ends the bar's line.
    void Finish();

    // The library's progress callback (KxProgressFn) with a Progress as
    // context: shows the progress, and asks the library to stop after the
    // current block once a stop was asked for.
    static int DownloadCallback(void* context, uint32_t done, uint32_t total);

private:
    using Clock = std::chrono::steady_clock;

    ProgressStyle style_;
    const char* label_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastDrawn_{};
    unsigned lastColumns_ = 0;
    size_t lastLength_ = 0;
    bool drawn_ = false;
    int lastTenth_ = -1;
};

}  // namespace kxload
