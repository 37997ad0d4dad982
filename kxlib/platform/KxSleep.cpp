#include "kxlib/platform/KxSleep.h"

#include <atomic>
#include <cerrno>
#include <ctime>

namespace {

std::atomic<KxSleepHook> gSleepHook{nullptr};

}  // namespace

void KxSleepMs(uint32_t milliseconds) {
    if (KxSleepHook hook = gSleepHook.load()) {
        hook(milliseconds);
        return;
    }
    timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

void KxSetSleepHook(KxSleepHook hook) { gSleepHook.store(hook); }
