// Signalling the event of an overlapped record, as a driver does when a
// request completes (KxUsbOverlapped of kxlib/KxUsbDriver.h).
#pragma once

#include "kxlib/KxUsbDriver.h"

namespace kxsim {

// Signals the record's event; a record without one (0) is left alone.
void SignalOverlappedEvent(const KxUsbOverlapped& overlapped);

}  // namespace kxsim
