/*
 * Creates and closes eventfd descriptors used as events, keeping descriptor 0 free to mean "no
 * event": a new one never comes back as 0, and a closed one is reset to 0.
 */
#include "kxlib/platform/KxEvent.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

int KxEventCreate() {
    int fd = eventfd(0, EFD_CLOEXEC);
    if (fd == 0) {
        // Descriptor 0 reads as "no event" in a slot: move it up.
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 1);
        // errno is saved across close, so a failed fcntl still reports its own error with fd set
        // to -1.
        const int error = errno;
        close(fd);
        errno = error;
        fd = moved;
    }
    return fd;
}

int KxEventClose(int& eventFd) {
    if (eventFd <= 0) return 0;
    const int result = close(eventFd);
    const int error = errno;
    eventFd = 0;
    return (result == 0 || error == EBADF) ? 0 : error;
}
