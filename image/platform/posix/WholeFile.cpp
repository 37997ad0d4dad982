/*
 * Reads a whole file with POSIX calls: open, fstat for its size, a single allocation, then reads
 * until that many bytes have arrived or the file ends early.
 */
#include "image/platform/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <new>

WholeFileFailure ReadWholeFile(const std::string& path, WholeFile& content) {
    // Non-blocking open: a FIFO without a writer must not hang the dialog.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {WholeFileFailure::Open, errno};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        int error = errno;
        ::close(fd);
        return {WholeFileFailure::Read, error};
    }
    // A size of zero or less, as for a FIFO or a device, leaves the read loop out and gives a
    // length of 0.
    uint64_t size = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    if (size > std::numeric_limits<uint32_t>::max() ||
        !(content.bytes = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size ? size : 1]))) {
        ::close(fd);
        return {WholeFileFailure::Memory, 0};
    }
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, content.bytes.get() + got, size - got);
        // A read interrupted by a signal is tried again instead of reported.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            return {WholeFileFailure::Read, error};
        }
        if (n == 0) break;  // the file shrank meanwhile
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    content.length = got;
    return {};
}
