// The auto-reset event of an overlapped record (KxUsbOverlapped of
// KxUsbDriver.h), which the driver signals when a request completes.  The
// record holds 0 for "no event".  Internal.
#pragma once

#include <cstdint>

#include "kxlib/KxUsbDriver.h"

// Gives the record a new, unsignalled event: 0, or a system error value.
uint32_t KxEventCreate(KxUsbOverlapped& overlapped);

// Closes the record's event if it has one and marks it as none: 0, or a
// system error value of a failed close (an invalid handle counts as closed).
uint32_t KxEventClose(KxUsbOverlapped& overlapped);

// Waits at most timeoutMs for the event and takes its signal back: 0, or
// KXLIB_ERR_TIMEOUT, or a system error value when the wait failed.
uint32_t KxEventWait(KxUsbOverlapped& overlapped, uint32_t timeoutMs);
