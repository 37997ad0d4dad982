// A library call run in a thread of its own, for tests that a call waits for
// something the test holds (a lock, a flag).  Whether it waits is told by
// events, never by how long it has not returned: the test waits until the
// call's thread has gone to sleep in the kernel (or has returned), then lets
// it go on, and the call must have returned only after that.  On a loaded
// machine this holds as well as on an idle one.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "ThreadSleep.h"

namespace frame_test {

template <typename Result>
class WatchedCall {
public:
    explicit WatchedCall(std::function<Result()> call)
        : thread_([this, call = std::move(call)] {
              tid_.store(testsys::CurrentThreadToken());
              Result result = call();
              returnedBeforeRelease_.store(!released_.load());
              result_ = result;
              done_.store(true);
          }),
          id_(thread_.get_id()) {}
    ~WatchedCall() {
        if (thread_.joinable()) thread_.join();
    }
    WatchedCall(const WatchedCall&) = delete;
    WatchedCall& operator=(const WatchedCall&) = delete;

    // Waits until the call sleeps in the kernel or has returned: true then,
    // false when it did neither within a minute.  Asleep means seen asleep
    // on a few looks in a row, so that a passing sleep on the way (a page
    // brought in, a sanitizer's own lock) is not taken for the wait.
    bool WaitUntilAsleepOrReturned() const {
        constexpr int kLooksInARow = 3;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        int asleep = 0;
        std::unique_ptr<testsys::ThreadSleepWatch> watch;
        while (std::chrono::steady_clock::now() < giveUp) {
            if (done_.load()) return true;
            if (!watch && tid_.load() != 0) watch = std::make_unique<testsys::ThreadSleepWatch>(tid_.load());
            asleep = watch && watch->Asleep() ? asleep + 1 : 0;
            if (asleep == kLooksInARow) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    bool Returned() const { return done_.load(); }

    // The thread the call runs on (also after Get).
    std::thread::id Thread() const { return id_; }

    // The test is about to let the call go on (release the lock it holds).
    void Releasing() { released_.store(true); }

    // Joins the call; its result.
    Result Get() {
        thread_.join();
        return *result_;
    }
    // Whether the call had returned before the test let it go on.
    bool ReturnedBeforeRelease() const { return returnedBeforeRelease_.load(); }

private:
    std::atomic<testsys::ThreadToken> tid_{0};
    std::atomic<bool> released_{false};
    std::atomic<bool> returnedBeforeRelease_{false};
    std::atomic<bool> done_{false};
    std::optional<Result> result_;
    std::thread thread_;
    std::thread::id id_;
};

}  // namespace frame_test
