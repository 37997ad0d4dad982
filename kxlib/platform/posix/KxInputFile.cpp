// KxInputFile on a POSIX system.
#include "kxlib/platform/KxInputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

KxInputFile::~KxInputFile() {
    if (fd_ >= 0) ::close(fd_);
}

int KxInputFile::Open(const std::string& path) {
    // Non-blocking: opening a FIFO without a writer, or a device that waits
    // for a carrier, returns at once.  Regular files do not notice the flag.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    return fd_ < 0 ? errno : 0;
}

int KxInputFile::Stat() {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return errno;
    regular_ = S_ISREG(info.st_mode);
    size_ = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    return 0;
}

long KxInputFile::Read(uint8_t* buffer, size_t size, int& error) {
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, size);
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
