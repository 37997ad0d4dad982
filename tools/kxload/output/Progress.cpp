#include "tools/kxload/output/Progress.h"

#include <algorithm>
#include <cstdio>

#include "kxlib/KxLib.h"
#include "tools/kxload/platform/Console.h"

namespace kxload {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr size_t kLongestBar = 30;
constexpr size_t kShortestBar = 5;
// A terminal that does not tell its width is taken for the classic one.
constexpr unsigned kAssumedColumns = 80;

std::string Duration(double seconds) {
    const auto whole = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

std::string Format(const char* format, auto... values) {
    char text[128];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace

ProgressStyle ChooseProgressStyle(bool quiet) {
    if (quiet) return ProgressStyle::Quiet;
    return IsTerminal(stderr) ? ProgressStyle::Bar : ProgressStyle::Lines;
}

std::string ProgressLine(const char* label, uint32_t done, uint32_t total, double seconds, unsigned columns) {
    const unsigned percent = total != 0 ? static_cast<unsigned>(uint64_t{done} * 100 / total) : 100u;
    const double rate = seconds > 0 ? done * double{KX_DOWNLOAD_BLOCK_SIZE} / seconds / 1000 : 0;
    std::string left = "--:--";
    if (done != 0 && done < total) left = Duration(seconds / done * (total - done));
    if (done >= total) left = "0:00";

    // What follows the bar, from all of it to the least; the first that
    // leaves room for a bar of kShortestBar is taken.
    const std::string tails[] = {
        Format(" %u/%u blocks %3u%%  %.1f kB/s  %s left", done, total, percent, rate, left.c_str()),
        Format(" %u/%u blocks %3u%%  %s left", done, total, percent, left.c_str()),
        Format(" %u/%u %3u%%", done, total, percent),
        Format(" %3u%%", percent),
    };
    const size_t width = (columns != 0 ? columns : kAssumedColumns) - 1;  // the last column would wrap
    const std::string head = std::string(label) + " [";
    for (const std::string& tail : tails) {
        if (head.size() + kShortestBar + 1 + tail.size() > width) continue;
        const size_t bar = std::min(kLongestBar, width - head.size() - 1 - tail.size());
        const size_t filled = total != 0 ? static_cast<size_t>(uint64_t{done} * bar / total) : bar;
        return head + std::string(filled, '#') + std::string(bar - filled, '.') + "]" + tail;
    }
    // Too narrow for a bar: the words that fit.
    const std::string percentOnly = tails[3].substr(tails[3].find_first_not_of(' '));
    for (const std::string& words : {std::string(label) + tails[2], std::string(label) + " " + percentOnly}) {
        if (words.size() <= width) return words;
    }
    return percentOnly.substr(0, width);
}

Progress::Progress(ProgressStyle style, const char* label) : style_(style), label_(label) {}

int Progress::DownloadCallback(void* context, uint32_t done, uint32_t total) {
    static_cast<Progress*>(context)->Update(done, total);
    return PendingStop() != StopRequest::None ? 1 : 0;
}

void Progress::Update(uint32_t done, uint32_t total) {
    const Clock::time_point now = Clock::now();
    if (style_ == ProgressStyle::Bar) {
        const unsigned columns = TerminalColumns(stderr);
        const bool resized = columns != lastColumns_;
        if (drawn_ && done != total && !resized && now - lastDrawn_ < kRedrawInterval) return;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const std::string line = ProgressLine(label_, done, total, seconds, columns);
        // A terminal that got narrower than the line drawn last has cut or
        // wrapped it (most rewrap it onto two rows, out of reach of "\r"):
        // the bar goes on on a line of its own rather than over the pieces.
        if (drawn_ && resized && columns != 0 && lastLength_ >= columns) std::fputs("\n", stderr);
        // Back to the line's start; erasing to its end drops what a longer
        // earlier line left there.
        std::fprintf(stderr, "\r%s\033[K", line.c_str());
        std::fflush(stderr);
        lastDrawn_ = now;
        lastColumns_ = columns;
        lastLength_ = line.size();
        drawn_ = true;
    } else if (style_ == ProgressStyle::Lines) {
        const int tenth = total != 0 ? static_cast<int>(uint64_t{done} * 10 / total) : 10;
        if (tenth == lastTenth_) return;
        lastTenth_ = tenth;
        std::fprintf(stderr, "%s: %u/%u blocks (%u%%)\n", label_, done, total,
                     total != 0 ? static_cast<unsigned>(uint64_t{done} * 100 / total) : 100u);
    }
}

void Progress::Finish() {
    if (style_ == ProgressStyle::Bar && drawn_) std::fputs("\n", stderr);
    drawn_ = false;
}

}  // namespace kxload
