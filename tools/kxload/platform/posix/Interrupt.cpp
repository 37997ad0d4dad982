#include "tools/kxload/platform/Interrupt.h"

#include <signal.h>

namespace kxload {

namespace {

volatile sig_atomic_t gInterrupted = 0;
struct sigaction gPrevious{};

void NoteInterrupt(int) { gInterrupted = 1; }

}  // namespace

InterruptScope::InterruptScope() {
    struct sigaction action{};
    action.sa_handler = NoteInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // the library's waits go on; the progress callback stops it
    sigaction(SIGINT, &action, &gPrevious);
}

InterruptScope::~InterruptScope() { sigaction(SIGINT, &gPrevious, nullptr); }

bool Interrupted() { return gInterrupted != 0; }

}  // namespace kxload
