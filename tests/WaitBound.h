// How long a test lets a bounded wait take: the limit, plus what a loaded
// machine adds to it (a fifth of the limit and 250 ms).  A wait that runs
// longer than this is a wait that is too long, not a slow machine.
#pragma once

#include <chrono>

namespace kxtest {

constexpr std::chrono::milliseconds WaitBound(std::chrono::milliseconds limit) {
    return limit + limit / 5 + std::chrono::milliseconds(250);
}

// For what happens "at once": the margin alone.
constexpr std::chrono::milliseconds kAtOnce = WaitBound(std::chrono::milliseconds(0));

}  // namespace kxtest
