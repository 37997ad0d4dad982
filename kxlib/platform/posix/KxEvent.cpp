// Events as Linux eventfd descriptors (non-semaphore mode: one read takes the
// signal back).  Descriptor 0 would read as "no event", so it is never used.
#include "kxlib/platform/KxEvent.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "kxlib/KxLib.h"

namespace {

// Maps an errno value to a system error code: running out of descriptors counts as not enough
// memory, and anything unlisted counts as a general failure.
uint32_t SystemErrorOf(int error) {
    switch (error) {
        case EMFILE:
        case ENFILE:
        case ENOMEM: return KX_SYSERR_NOT_ENOUGH_MEMORY;
        case EBADF: return KX_SYSERR_INVALID_HANDLE;
        default: return KX_SYSERR_GEN_FAILURE;
    }
}

}  // namespace

uint32_t KxEventCreate(KxUsbOverlapped& overlapped) {
    overlapped.eventFd = 0;
    int fd = eventfd(0, EFD_CLOEXEC);
    if (fd == 0) {
        // Descriptor 0 reads as "no event" in a record: move it up.
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 1);
        // errno is saved before close, which may overwrite it, so the check below still sees why
        // the move failed.
        const int error = errno;
        close(fd);
        errno = error;
        fd = moved;
    }
    if (fd < 0) return SystemErrorOf(errno);
    overlapped.eventFd = fd;
    return 0;
}

uint32_t KxEventClose(KxUsbOverlapped& overlapped) {
    const int fd = overlapped.eventFd;
    overlapped.eventFd = 0;
    // The field is cleared before closing, so a record that was never given an event, or is closed
    // twice, finds 0 and succeeds.
    if (fd <= 0) return 0;
    if (close(fd) == 0 || errno == EBADF) return 0;
    return SystemErrorOf(errno);
}

uint32_t KxEventWait(KxUsbOverlapped& overlapped, uint32_t timeoutMs) {
    // The remaining time is rounded up to whole milliseconds, so poll never returns just short of
    // the deadline; after EINTR the loop polls with what is left, e.g. 100 ms asked and 30 ms gone
    // gives 70.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd event{overlapped.eventFd, POLLIN, 0};
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int ready = poll(&event, 1, left.count() > 0 ? static_cast<int>(left.count()) : 0);
        if (ready > 0) {
            if (event.revents & POLLNVAL) return KX_SYSERR_INVALID_HANDLE;
            uint64_t count = 0;
            // Reading the 8-byte counter takes the signal back, so the next wait blocks until the
            // event is set again; the result of the read is not needed.
            [[maybe_unused]] const ssize_t got = read(event.fd, &count, sizeof count);
            return 0;
        }
        if (ready == 0) return KXLIB_ERR_TIMEOUT;
        if (errno != EINTR) return SystemErrorOf(errno);
    }
}
