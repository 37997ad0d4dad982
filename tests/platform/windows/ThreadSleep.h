// Whether a thread of this process waits.  Windows tells no scheduler state
// cheaply; a thread whose processor time stood still since the last look is
// taken as waiting.  The time moves in coarse steps, so this may take a
// running thread for a waiting one: a test then lets go early and proves
// less, but never fails for it.
#pragma once

#include <windows.h>

#include <cstdint>

namespace testsys {

using ThreadToken = DWORD;

inline ThreadToken CurrentThreadToken() { return GetCurrentThreadId(); }

class ThreadSleepWatch {
public:
    explicit ThreadSleepWatch(ThreadToken thread)
        : handle_(OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, thread)) {}
    ~ThreadSleepWatch() {
        if (handle_ != nullptr) CloseHandle(handle_);
    }
    ThreadSleepWatch(const ThreadSleepWatch&) = delete;
    ThreadSleepWatch& operator=(const ThreadSleepWatch&) = delete;

    bool Asleep() {
        FILETIME created, exited, kernel, user;
        if (handle_ == nullptr || !GetThreadTimes(handle_, &created, &exited, &kernel, &user)) return false;
        const uint64_t now = Ticks(kernel) + Ticks(user);
        const bool stood = now == last_;
        last_ = now;
        return stood;
    }

private:
    static uint64_t Ticks(FILETIME time) {
        return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    }

    HANDLE handle_;
    uint64_t last_ = UINT64_MAX;
};

}  // namespace testsys
