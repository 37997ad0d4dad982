// Ctrl-C and Ctrl-Break in a Windows console come to a handler on a thread of
// their own: the first is only noted (and said on standard error), and the
// work stops at its next safe point; a second one ends kxload at once.
// Closing the console, logging off and shutting down end the process as the
// system does by default.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "tools/kxload/platform/Console.h"

namespace kxload {

namespace {

std::atomic<StopRequest> gPending{StopRequest::None};

constexpr char kStoppingNote[] =
    "\nkxload: stopping after the current step; a second Ctrl-C ends it at once\n";

BOOL WINAPI NoteStop(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    StopRequest none = StopRequest::None;
    if (!gPending.compare_exchange_strong(none, StopRequest::Interrupt)) {
        ExitProcess(static_cast<UINT>(StopStatus(StopRequest::Interrupt)));  // asked twice: end now
    }
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), kStoppingNote, sizeof kStoppingNote - 1, &written, nullptr);
    return TRUE;
}

}  // namespace

void CatchStopRequests() { SetConsoleCtrlHandler(NoteStop, TRUE); }

StopRequest PendingStop() { return gPending.load(); }

// Windows has no signal to end with: the exit status says it, as a shell
// would show it for Ctrl-C on other systems.
void EndAsStopped(StopRequest request) {
    std::fflush(nullptr);
    std::exit(StopStatus(request));
}

}  // namespace kxload
