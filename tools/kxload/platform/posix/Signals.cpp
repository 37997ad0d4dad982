// SIGINT, SIGHUP and SIGTERM as requests to stop at the next safe point.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "tools/kxload/platform/Console.h"

namespace kxload {

namespace {

struct SignalRow {
    int signal;
    StopRequest request;
};

constexpr SignalRow kSignals[] = {
    {SIGINT, StopRequest::Interrupt},
    {SIGHUP, StopRequest::HangUp},
    {SIGTERM, StopRequest::Terminate},
};

// Read by every box's thread while the handler writes it: a lock-free atomic
// serves both (a volatile sig_atomic_t is safe for the handler only).
std::atomic<int> gPending{static_cast<int>(StopRequest::None)};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr char kStoppingNote[] =
    "\nkxload: stopping after the current step; a second Ctrl-C or signal ends it at once\n";

void NoteStop(int signal) {
    if (gPending.load() != static_cast<int>(StopRequest::None)) {
        // Asked twice: end now, as the signal does by default.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    for (const SignalRow& row : kSignals) {
        if (row.signal == signal) gPending.store(static_cast<int>(row.request));
    }
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kStoppingNote, sizeof kStoppingNote - 1);
}

int SignalOf(StopRequest request) {
    for (const SignalRow& row : kSignals) {
        if (row.request == request) return row.signal;
    }
    return 0;
}

}  // namespace

void CatchStopRequests() {
    struct sigaction action{};
    action.sa_handler = NoteStop;
    sigemptyset(&action.sa_mask);
    for (const SignalRow& row : kSignals) sigaddset(&action.sa_mask, row.signal);
    action.sa_flags = SA_RESTART;  // the library's waits go on; kxload stops between its steps
    for (const SignalRow& row : kSignals) sigaction(row.signal, &action, nullptr);
}

StopRequest PendingStop() { return static_cast<StopRequest>(gPending.load()); }

void EndAsStopped(StopRequest request) {
    std::fflush(nullptr);
    if (const int signal = SignalOf(request); signal != 0) {
        ::signal(signal, SIG_DFL);
        sigset_t only{};
        sigemptyset(&only);
        sigaddset(&only, signal);
        sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(signal);
    }
    std::_Exit(StopStatus(request));
}

}  // namespace kxload
