// Progress of many boxes at once, on standard error: on a terminal one line
// per box, redrawn in place at most ten times a second, each fitted to the
// terminal's width; elsewhere a plain line when a box starts a step, at each
// tenth of the way and when it ends; nothing with --quiet.  The boxes'
// threads tell their rows; only the thread that calls Draw writes.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/kxload/boxes/BoxDownload.h"
#include "tools/kxload/output/Progress.h"

namespace kxload {

class ProgressBoard {
public:
    ProgressBoard(ProgressStyle style, const std::vector<std::string>& labels);
    ~ProgressBoard();

    // The progress of row `index`, for its box's thread.
    BoxProgress& Row(size_t index);
    // The row's box is done: its last word.
    void Ended(size_t index, const BoxResult& result);

    // Shows what changed since the last call.
    void Draw();
    // The last drawing; the board's lines stay on the screen.
    void Finish();

private:
    class RowProgress;
    struct RowState {
        std::string label;
        std::string phase = "waiting";
        uint32_t done = 0, total = 0;
        std::chrono::steady_clock::time_point phaseStarted = std::chrono::steady_clock::now();
        int lastTenth = -1;
    };
    void SetPhase(size_t index, const char* phase);
    void SetBlocks(size_t index, uint32_t done, uint32_t total);
    std::string RowLine(const RowState& row, unsigned columns) const;
    void Say(const std::string& line);  // Lines style: queued for Draw

    ProgressStyle style_;
    std::mutex mutex_;
    std::vector<RowState> rows_;
    std::vector<std::unique_ptr<RowProgress>> progress_;
    std::vector<std::string> said_;
    std::chrono::steady_clock::time_point lastDrawn_{};
    bool drawn_ = false;
};

}  // namespace kxload
