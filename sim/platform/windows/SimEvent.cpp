// An event is a Win32 event whose handle the record keeps in 32 bits.
#include "sim/platform/SimEvent.h"

#include <windows.h>

namespace kxsim {

void SignalOverlappedEvent(const KxUsbOverlapped& overlapped) {
    if (overlapped.eventFd == 0) return;
    SetEvent(LongToHandle(overlapped.eventFd));
}

}  // namespace kxsim
