/*
 * Shows download progress on standard error in the style picked from --quiet and whether standard
 * error is a terminal. The library calls Callback once per block, and Callback forwards to Update.
 * Update either redraws one bar line, at most once per kRedrawInterval, or prints one line each
 * time another tenth is reached. Finish ends the bar's line once the download is over. Elapsed
 * time counts from construction, so the rate and time left include any wait before the first
 * block.
 */
#include "tools/kxload/Progress.h"

#include <cstdio>

#include "kxlib/KxLib.h"
#include "tools/kxload/platform/Console.h"
#include "tools/kxload/platform/Interrupt.h"

namespace kxload {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr int kBarWidth = 24;

// Rounds to whole seconds and writes minutes:seconds, e.g. 125.6 becomes 126 and then "2:06".
std::string Duration(double seconds) {
    const auto whole = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

}  // namespace

ProgressStyle ChooseProgressStyle(bool quiet) {
    if (quiet) return ProgressStyle::Quiet;
    return ErrorOutputIsTerminal() ? ProgressStyle::Bar : ProgressStyle::Lines;
}

DownloadProgress::DownloadProgress(ProgressStyle style) : style_(style) {}

// The context must be the DownloadProgress given to the library. Returning 1 once Ctrl-C came asks
// the library to stop.
int DownloadProgress::Callback(void* context, uint32_t done, uint32_t total) {
    static_cast<DownloadProgress*>(context)->Update(done, total);
    return Interrupted() ? 1 : 0;
}

std::string DownloadProgress::BarLine(uint32_t done, uint32_t total, double seconds) const {
    // The product is formed in 64 bits so that done times the width cannot overflow, e.g. 50 of
    // 200 blocks gives 50*24/200 = 6 '#'. A zero total gives an empty bar.
    const int filled = total != 0 ? static_cast<int>(uint64_t{done} * kBarWidth / total) : 0;
    // Bytes per second assume every done block is full; the value is printed divided by 1000 as
    // kB/s.
    const double rate = seconds > 0 ? done * double{KX_DOWNLOAD_BLOCK_SIZE} / seconds : 0;
    std::string left = "--:--";
    // Time left is the average time per block times the blocks left, e.g. 20 s for 50 of 200 gives
    // 0.4*150 = 60 s, shown as "1:00".
    if (done != 0 && done < total) left = Duration(seconds / done * (total - done));
    if (done == total) left = "0:00";
    char line[160];
    // Erasing to the end of the line drops what a longer earlier line left there.
    std::snprintf(line, sizeof line, "\r[%s%s] %u/%u blocks %3u%%  %.1f kB/s  %s left\033[K",
                  std::string(static_cast<size_t>(filled), '#').c_str(),
                  std::string(static_cast<size_t>(kBarWidth - filled), '.').c_str(), done, total,
                  total != 0 ? static_cast<unsigned>(uint64_t{done} * 100 / total) : 0u, rate / 1000, left.c_str());
    return line;
}

void DownloadProgress::Update(uint32_t done, uint32_t total) {
    const Clock::time_point now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - start_).count();
    if (style_ == ProgressStyle::Bar) {
        // A redraw inside the interval is skipped, except for the first draw and for the last
        // count. The finished bar therefore always shows done == total.
        if (drawn_ && done != total && now - lastDrawn_ < kRedrawInterval) return;
        std::fputs(BarLine(done, total, seconds).c_str(), stderr);
        std::fflush(stderr);
        lastDrawn_ = now;
        drawn_ = true;
    } else if (style_ == ProgressStyle::Lines) {
        // Tenths run 0..10, e.g. 57 of 200 gives 2. lastTenth_ starts at -1, so the first call
        // always prints a line.
        const int tenth = total != 0 ? static_cast<int>(uint64_t{done} * 10 / total) : 10;
        if (tenth == lastTenth_) return;
        lastTenth_ = tenth;
        std::fprintf(stderr, "download: %u/%u blocks (%u%%)\n", done, total,
                     total != 0 ? static_cast<unsigned>(uint64_t{done} * 100 / total) : 100u);
    }
}

void DownloadProgress::Finish() {
    // The newline comes only after a drawn bar. Resetting drawn_ makes a second Finish print
    // nothing.
    if (style_ == ProgressStyle::Bar && drawn_) std::fputs("\n", stderr);
    drawn_ = false;
}

}  // namespace kxload
