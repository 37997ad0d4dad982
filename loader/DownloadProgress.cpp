/*
 * Keeps the library's progress reports and passes them to the window, and formats the block-count
 * and rate texts. Report stores each report under the lock as the latest sample, and only the
 * first report after a hand-over posts a task to the window's thread. ShowLatest takes the newest
 * sample and clears the flag, so the next report posts again.
 */
#include "loader/DownloadProgress.h"

#include <cmath>

#include "loader/FormatText.h"
#include "loader/LoaderTexts.h"

int DownloadProgress::Report(void* context, uint32_t done, uint32_t total) {
    auto* self = static_cast<DownloadProgress*>(context);
    bool post = false;
    {
        const std::lock_guard<std::mutex> lock(self->mutex_);
        const Clock::time_point now = Clock::now();
        // A report with done 0 restarts the clock, so the seconds count from the start of the
        // download.
        if (done == 0) self->started_ = now;
        self->latest_ = {done, total, std::chrono::duration<double>(now - self->started_).count()};
        post = !self->posted_;
        self->posted_ = true;
    }
    // shared_from_this needs the object to be owned by a shared_ptr; the posted task keeps it
    // alive until it runs.
    if (post) self->post_([keep = self->shared_from_this()] { keep->ShowLatest(); });
    return self->cancel_ ? 1 : 0;
}

void DownloadProgress::ShowLatest() {
    ProgressSample sample;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        sample = latest_;
        posted_ = false;
    }
    show_(sample);
}

std::string BlocksText(uint32_t done, uint32_t total) {
    // Widened to 64 bits so that done * 100 cannot overflow; for example, 12 of 1024 gives 1
    // percent.
    const auto percent = total == 0 ? 0u : static_cast<unsigned>(uint64_t{done} * 100 / total);
    return FormatText(texts::DownloadBlocksFormat, done, total, percent);
}

std::string RateText(uint64_t bytesSent, double seconds, uint64_t bytesLeft) {
    if (bytesSent == 0 || seconds <= 0) return texts::Blank;
    const double bytesPerSecond = static_cast<double>(bytesSent) / seconds;
    const auto secondsLeft = static_cast<unsigned>(std::lround(static_cast<double>(bytesLeft) / bytesPerSecond));
    return FormatText(texts::DownloadRateFormat, bytesPerSecond / 1000.0, secondsLeft / 60, secondsLeft % 60);
}
