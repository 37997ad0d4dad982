// Ctrl-C and Ctrl-Break in a Windows console come to a handler on a thread
// of their own; it only notes them, and the work stops at its next safe
// point.  Closing the console, logging off and shutting down still end the
// process as usual.
#include "tools/kxload/platform/Interrupt.h"

#include <windows.h>

#include <atomic>

namespace kxload {

namespace {

std::atomic<bool> gInterrupted{false};

BOOL WINAPI NoteInterrupt(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    gInterrupted = true;
    return TRUE;
}

}  // namespace

InterruptScope::InterruptScope() { SetConsoleCtrlHandler(NoteInterrupt, TRUE); }

InterruptScope::~InterruptScope() { SetConsoleCtrlHandler(NoteInterrupt, FALSE); }

bool Interrupted() { return gInterrupted; }

}  // namespace kxload
