// An event is an eventfd descriptor: writing 1 signals it.
#include "sim/platform/SimEvent.h"

#include <unistd.h>

#include <cstdint>

namespace kxsim {

void SignalOverlappedEvent(const KxUsbOverlapped& overlapped) {
    if (overlapped.eventFd <= 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(overlapped.eventFd, &one, sizeof one);
}

}  // namespace kxsim
