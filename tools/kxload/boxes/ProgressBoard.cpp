/*
 * Collects progress from the boxes' threads and shows it on standard error. Each row has a
 * RowProgress that forwards Phase and Blocks to the board with its index. The setters update the
 * row under the mutex and, in the Lines style, queue a line that Draw prints later from the main
 * thread. In the Bar style, Draw instead redraws every row in place at most every 100 ms, and
 * Finish forces the last drawing.
 */
#include "tools/kxload/boxes/ProgressBoard.h"

#include <algorithm>
#include <cstdio>

#include "tools/kxload/output/Text.h"
#include "tools/kxload/platform/Console.h"

namespace kxload {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr unsigned kAssumedColumns = 80;

bool Counted(const std::string& phase) { return phase == "download" || phase == "verify"; }

// Widening to 64 bits keeps done*100 from overflowing; 37 of 200 gives 18, and a zero total counts
// as 100.
unsigned Percent(uint32_t done, uint32_t total) {
    return total != 0 ? static_cast<unsigned>(uint64_t{done} * 100 / total) : 100u;
}

}  // namespace

class ProgressBoard::RowProgress : public BoxProgress {
public:
    RowProgress(ProgressBoard& board, size_t index) : board_(board), index_(index) {}
    void Phase(const char* phase) override { board_.SetPhase(index_, phase); }
    void Blocks(uint32_t done, uint32_t total) override { board_.SetBlocks(index_, done, total); }

private:
    ProgressBoard& board_;
    size_t index_;
};

// Labels are escaped and padded to the widest so the phases line up. Each RowProgress sits on the
// heap, so the reference Row hands out keeps pointing at it.
ProgressBoard::ProgressBoard(ProgressStyle style, const std::vector<std::string>& labels) : style_(style) {
    size_t width = 0;
    for (const std::string& label : labels) width = std::max(width, Shown(label).size());
    for (size_t i = 0; i < labels.size(); ++i) {
        RowState row;
        row.label = Shown(labels[i]);
        row.label.resize(width, ' ');
        rows_.push_back(row);
        progress_.push_back(std::make_unique<RowProgress>(*this, i));
    }
}

ProgressBoard::~ProgressBoard() = default;

BoxProgress& ProgressBoard::Row(size_t index) { return *progress_[index]; }

// Only the Lines style keeps messages; in the other styles the rows alone show the state.
void ProgressBoard::Say(const std::string& line) {
    if (style_ == ProgressStyle::Lines) said_.push_back(line);
}

void ProgressBoard::SetPhase(size_t index, const char* phase) {
    std::lock_guard lock(mutex_);
    RowState& row = rows_[index];
    row.phase = phase;
    // lastTenth of -1 makes the first count of the new phase always say a line.
    row.done = row.total = 0;
    row.lastTenth = -1;
    row.phaseStarted = Clock::now();
    // A counted step says itself with its first count.
    if (!Counted(phase)) Say(row.label + "  " + phase);
}

void ProgressBoard::SetBlocks(size_t index, uint32_t done, uint32_t total) {
    std::lock_guard lock(mutex_);
    RowState& row = rows_[index];
    row.done = done;
    row.total = total;
    // A line is said each time done reaches a new tenth of total, so a counted phase says at most
    // eleven lines. For example, 37 of 200 is tenth 1, and 200 of 200 is tenth 10.
    const int tenth = total != 0 ? static_cast<int>(uint64_t{done} * 10 / total) : 10;
    if (tenth != row.lastTenth) {
        row.lastTenth = tenth;
        char numbers[64];
        std::snprintf(numbers, sizeof numbers, " %u/%u blocks (%u%%)", done, total, Percent(done, total));
        Say(row.label + "  " + row.phase + numbers);
    }
}

void ProgressBoard::Ended(size_t index, const BoxResult& result) {
    std::lock_guard lock(mutex_);
    RowState& row = rows_[index];
    row.phase = result.ResultWord();
    // A box that verified shows "verified" instead of "ok".
    if (result.verified && *result.verified) row.phase = "verified";
    row.done = row.total = 0;
    Say(row.label + "  " + row.phase);
}

std::string ProgressBoard::RowLine(const RowState& row, unsigned columns) const {
    // A plain line is cut to one column under the terminal width, or under 80 when the width is
    // unknown.
    const size_t width = (columns != 0 ? columns : kAssumedColumns) - 1;
    const bool counting = row.total != 0 && Counted(row.phase);
    if (counting) {
        const double seconds = std::chrono::duration<double>(Clock::now() - row.phaseStarted).count();
        const std::string label = row.label + "  " + row.phase;
        return ProgressLine(label.c_str(), row.done, row.total, seconds, static_cast<unsigned>(width + 1));
    }
    return (row.label + "  " + row.phase).substr(0, width);
}

void ProgressBoard::Draw() {
    std::lock_guard lock(mutex_);
    if (style_ == ProgressStyle::Lines) {
        // Prints and clears everything said since the last call, with no time limit.
        for (const std::string& line : said_) std::fprintf(stderr, "%s\n", line.c_str());
        said_.clear();
        std::fflush(stderr);
        return;
    }
    // Any style other than Lines and Bar, or a board without rows, draws nothing.
    if (style_ != ProgressStyle::Bar || rows_.empty()) return;
    const Clock::time_point now = Clock::now();
    // The board is redrawn at most every 100 ms, counted from the last drawing.
    if (drawn_ && now - lastDrawn_ < kRedrawInterval) return;
    const unsigned columns = TerminalColumns(stderr);
    // Back to the board's first line, then every line anew; erasing to the
    // end of each drops what a longer line left there.
    if (drawn_) std::fprintf(stderr, "\033[%zuA", rows_.size());
    for (const RowState& row : rows_) std::fprintf(stderr, "\r%s\033[K\n", RowLine(row, columns).c_str());
    std::fflush(stderr);
    lastDrawn_ = now;
    drawn_ = true;
}

void ProgressBoard::Finish() {
    // Clearing the last time lifts the 100 ms limit, so the final state is always drawn.
    lastDrawn_ = {};
    Draw();
}

}  // namespace kxload
