/*
 * Every protocol pause goes through KxSleepMs, which hands the wait to an installed test hook
 * instead of sleeping.
 */
#include "kxlib/platform/KxSleep.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<KxSleepHook> gSleepHook{nullptr};

}  // namespace

void KxSleepMs(uint32_t milliseconds) {
    if (KxSleepHook hook = gSleepHook.load()) {
        hook(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void KxSetSleepHook(KxSleepHook hook) { gSleepHook.store(hook); }
