// Pauses of the protocol (the radio polls).  They go through one function so
// that tests can run the poll logic on a virtual clock.  Internal.
#pragma once

#include <cstdint>

void KxSleepMs(uint32_t milliseconds);

// Replaces the real sleep (null restores it).  For tests.
using KxSleepHook = void (*)(uint32_t milliseconds);
void KxSetSleepHook(KxSleepHook hook);
