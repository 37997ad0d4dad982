// WaitKxUsbChange and the change count the bound driver drives.
#include "kxlib/KxUsbChange.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "kxlib/KxLib.h"

namespace {

struct ChangeState {
    // Taken before `mutex` and held while the driver starts or stops its
    // watch, so that the driver may tell of a change (which takes `mutex`)
    // from any thread, even from within watchChanges.
    std::mutex watchMutex;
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

// Has the driver watch unless it does already.  Never called under `mutex`.
uint32_t Watch(ChangeState& state) {
    std::lock_guard watchLock(state.watchMutex);
    const KxUsbDriverOps* driver = nullptr;
    {
        std::lock_guard lock(state.mutex);
        if (state.driver == nullptr) return KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED;
        if (state.watching) return 0;
        if (state.unwatchable) return KXLIB_ERR_NOT_SUPPORTED;
        driver = state.driver;
    }
    const bool watches = driver->watchChanges != nullptr && driver->unwatchChanges != nullptr &&
                         driver->watchChanges(driver->context, OnDeviceChange, nullptr) == 0;
    std::lock_guard lock(state.mutex);
    (watches ? state.watching : state.unwatchable) = true;
    return watches ? 0 : KXLIB_ERR_NOT_SUPPORTED;
}

}  // namespace

void KxUsbChangeBegin(const KxUsbDriverOps* driver) {
    ChangeState& state = Changes();
    std::lock_guard watchLock(state.watchMutex);
    std::lock_guard lock(state.mutex);
    state.started = true;
    state.driver = driver;
    state.watching = false;
    state.unwatchable = false;
    state.count = 0;
}

void KxUsbChangeEnd() {
    ChangeState& state = Changes();
    std::lock_guard watchLock(state.watchMutex);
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

uint32_t KxUsbChangeWatch() { return Watch(Changes()); }

extern "C" KXLIB_API uint32_t WaitKxUsbChange(uint32_t* changeCount, uint32_t timeoutMs) {
    ChangeState& state = Changes();
    uint64_t session = 0;
    {
        std::lock_guard lock(state.mutex);
        if (!state.started) return KXLIB_ERR_LIB_IS_NOT_INITIALIZED;
        if (state.driver == nullptr) return KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED;
        if (changeCount == nullptr) return KXLIB_ERR_INVALID_PARAM;
        session = state.session;
    }
    if (const uint32_t result = Watch(state)) return result;
    std::unique_lock lock(state.mutex);
    if (state.session != session) return KXLIB_ERR_LIB_IS_NOT_INITIALIZED;  // closed meanwhile
    const uint32_t seen = *changeCount;
    const bool woken = state.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return state.count != seen || state.session != session;
    });
    if (state.session != session) return KXLIB_ERR_LIB_IS_NOT_INITIALIZED;
    if (!woken) return KXLIB_ERR_TIMEOUT;
    *changeCount = state.count;
    return 0;
}
