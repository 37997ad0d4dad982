// WaitKxUsbChange and the change count the bound driver drives.
#include "kxlib/KxUsbChange.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "kxlib/KxLib.h"

namespace {

struct ChangeState {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;                    // between InitKxLib and CloseKxLib
    const KxUsbDriverOps* driver = nullptr;  // the bound driver; null without USB
    bool watching = false;
    bool unwatchable = false;                // the driver refused to watch
    uint32_t count = 0;                      // from 0 at InitKxLib
    uint64_t session = 0;                    // counts the CloseKxLib calls that waiters must learn of
};

// Never destroyed: a watcher thread may still wait while the program exits.
ChangeState& Changes() {
    static ChangeState* state = new ChangeState;
    return *state;
}

void OnDeviceChange(void*) {
    ChangeState& state = Changes();
    {
        std::lock_guard lock(state.mutex);
        ++state.count;
    }
    state.changed.notify_all();
}

uint32_t WatchLocked(ChangeState& state) {
    if (state.watching) return 0;
    const KxUsbDriverOps* driver = state.driver;
    if (state.unwatchable || driver->watchChanges == nullptr || driver->unwatchChanges == nullptr ||
        driver->watchChanges(driver->context, OnDeviceChange, nullptr) != 0) {
        state.unwatchable = true;
        return KXLIB_ERR_NOT_SUPPORTED;
    }
    state.watching = true;
    return 0;
}

}  // namespace

void KxUsbChangeBegin(const KxUsbDriverOps* driver) {
    ChangeState& state = Changes();
    std::lock_guard lock(state.mutex);
    state.started = true;
    state.driver = driver;
    state.watching = false;
    state.unwatchable = false;
    state.count = 0;
}

void KxUsbChangeEnd() {
    ChangeState& state = Changes();
    const KxUsbDriverOps* watched = nullptr;
    {
        std::lock_guard lock(state.mutex);
        if (state.watching) watched = state.driver;
        state.started = false;
        state.driver = nullptr;
        state.watching = false;
        ++state.session;
    }
    state.changed.notify_all();
    // Outside the lock: the driver's last notify may be waiting for it.
    if (watched != nullptr) watched->unwatchChanges(watched->context);
}

uint32_t KxUsbChangeWatch() {
    ChangeState& state = Changes();
    std::lock_guard lock(state.mutex);
    if (state.driver == nullptr) return KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED;
    return WatchLocked(state);
}

extern "C" KXLIB_API uint32_t WaitKxUsbChange(uint32_t* changeCount, uint32_t timeoutMs) {
    ChangeState& state = Changes();
    std::unique_lock lock(state.mutex);
    if (!state.started) return KXLIB_ERR_LIB_IS_NOT_INITIALIZED;
    if (state.driver == nullptr) return KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED;
    if (changeCount == nullptr) return KXLIB_ERR_INVALID_PARAM;
    if (const uint32_t result = WatchLocked(state)) return result;
    const uint64_t session = state.session;
    const uint32_t seen = *changeCount;
    const bool woken = state.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return state.count != seen || state.session != session;
    });
    if (state.session != session) return KXLIB_ERR_LIB_IS_NOT_INITIALIZED;
    if (!woken) return KXLIB_ERR_TIMEOUT;
    *changeCount = state.count;
    return 0;
}
