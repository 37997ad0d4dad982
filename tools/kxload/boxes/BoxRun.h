// Serving boxes side by side: a thread per box, except that the boxes behind
// one VU Vede Vazi take turns on one thread (its lock is theirs, and one is
// closed before the next opens).  Each box is opened (a serial box was when
// it was found), downloaded to, and closed.
#pragma once

#include <functional>
#include <vector>

#include "tools/kxload/boxes/BoxDownload.h"
#include "tools/kxload/boxes/BoxFinder.h"
#include "tools/kxload/boxes/ProgressBoard.h"

namespace kxload {

// One box from open to close; its result is in target.result.
void ServeBox(BoxTarget& target, const BoxJob& job, BoxProgress& progress);

// Serves every target; board row i belongs to targets[i].  `ended(i)` is
// called on the box's thread once targets[i] is done; `idle` about ten times
// a second on this thread until all have ended.
void ServeAllBoxes(std::vector<BoxTarget>& targets, const BoxJob& job, ProgressBoard& board,
                   const std::function<void(size_t)>& ended, const std::function<void()>& idle);

}  // namespace kxload
