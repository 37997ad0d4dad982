// Auto-reset events as Linux eventfd descriptors (non-semaphore mode: one
// read takes the signal back).  A slot holds 0 for "no event", so an event
// is never descriptor 0.  Internal.
#pragma once

#include <cstdint>

// A new, unsignalled event: its descriptor (never 0), or -1 with errno set.
int KxEventCreate();

// Closes the event if one is set (descriptor above 0) and sets it to 0:
// 0, or the errno of a failed close (EBADF counts as closed).
int KxEventClose(int& eventFd);
