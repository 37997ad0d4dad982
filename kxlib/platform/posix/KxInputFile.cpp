// KxInputFile on a POSIX system.
#include "kxlib/platform/KxInputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

KxInputFile::~KxInputFile() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

int KxInputFile::Open(const std::string& path) {
    // Non-blocking: opening a FIFO without a writer, or a device that waits
    // for a carrier, returns at once.  Regular files do not notice the flag.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return errno;
    handle_ = fd;
    return 0;
}

int KxInputFile::Stat() {
    struct stat info {};
    if (::fstat(static_cast<int>(handle_), &info) != 0) return errno;
    regular_ = S_ISREG(info.st_mode);
    size_ = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    return 0;
}

long KxInputFile::Read(uint8_t* buffer, size_t size, int& error) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle_), buffer, size);
        if (got >= 0) return static_cast<long>(got);
        if (errno != EINTR) {
            error = errno;
            return -1;
        }
    }
}

bool KxFileIsMissing(int error) {
    return error == ENOENT || error == ENOTDIR;
}
