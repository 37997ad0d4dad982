/*
 * Runs the downloads. ServeAllBoxes groups the targets into turns and starts one thread per turn,
 * and each thread serves its boxes one after another with ServeBox, which opens a box, downloads
 * into it and closes it. Results land in each target's BoxResult, while the calling thread only
 * waits and calls idle.
 */
#include "tools/kxload/boxes/BoxRun.h"

#include <chrono>
#include <future>
#include <map>

#include "tools/kxload/Commands.h"

namespace kxload {

namespace {

// The targets one thread serves, as indexes into the targets.
std::vector<std::vector<size_t>> Turns(const std::vector<BoxTarget>& targets) {
    // A target without a link gets its own turn, and targets sharing a link join the turn made for
    // the first of them. Example: linkIndex [-1, 3, 3, -1, 5] gives {0}, {1, 2}, {3}, {4}.
    std::vector<std::vector<size_t>> turns;
    std::map<int, size_t> byLink;
    for (size_t i = 0; i < targets.size(); ++i) {
        const int link = targets[i].linkIndex;
        if (link < 0) {
            turns.push_back({i});
            continue;
        }
        const auto [place, added] = byLink.emplace(link, turns.size());
        if (added) turns.emplace_back();
        turns[place->second].push_back(i);
    }
    return turns;
}

}  // namespace

void ServeBox(BoxTarget& target, const BoxJob& job, BoxProgress& progress) {
    BoxResult& result = target.result;
    // Only a target that has not failed and was not opened while it was found gets opened here. A
    // failed open skips the download, but finished is still set.
    if (result.status == kSuccessStatus && !target.open) {
        progress.Phase("opening");
        if (const uint32_t opened = OpenKxUsbDevice(target.handle); opened != 0) {
            result.FailInLibrary("OpenKxUsbDevice", opened);
        } else {
            target.open = true;
        }
    }
    if (target.open) {
        DownloadIntoBox(target.handle, job, result, progress);
        CloseKxSingleDevice(target.handle);  // free for whoever needs it next
        target.open = false;
    }
    result.finished = std::chrono::system_clock::now();
}

void ServeAllBoxes(std::vector<BoxTarget>& targets, const BoxJob& job, ProgressBoard& board,
                   const std::function<void(size_t)>& ended, const std::function<void()>& idle) {
    std::vector<std::future<void>> threads;
    for (const std::vector<size_t>& turn : Turns(targets)) {
        // turn is copied into the lambda because the vector Turns returned does not outlive this
        // loop, while the thread does.
        threads.push_back(std::async(std::launch::async, [&targets, &job, &board, &ended, turn] {
            for (size_t i : turn) {
                ServeBox(targets[i], job, board.Row(i));
                board.Ended(i, targets[i].result);
                ended(i);
            }
        }));
    }
    // Threads are waited for in order, polling every 100 ms so idle keeps running; get passes on
    // an exception thrown on a box's thread.
    for (auto& thread : threads) {
        while (thread.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) idle();
        thread.get();
    }
}

}  // namespace kxload
