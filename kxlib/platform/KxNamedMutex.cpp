// Named mutexes between processes as exclusive file locks.  The mutex named
// N is an flock on the file "kxlib-mutex-N.lock" in the user's runtime
// directory: the lock is what makes the name exist, so a second creation
// (from any process, or from this one: flock locks belong to the open file)
// finds it taken, and the kernel drops it when the holder dies.
#include "kxlib/platform/KxNamedMutex.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kxlib/KxUsbDriver.h"

struct KxNamedMutex {
    int fd;
    std::string path;
    bool owned;
};

namespace {

constexpr std::size_t kMaxFileNameLength = 240;

uint32_t SystemErrorOf(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS: return KX_SYSERR_ACCESS_DENIED;
        case ENOMEM: return KX_SYSERR_NOT_ENOUGH_MEMORY;
        case ENOENT: return KX_SYSERR_PATH_NOT_FOUND;
        case ENAMETOOLONG:
        case EINVAL: return KX_SYSERR_INVALID_PARAMETER;
        default: return KX_SYSERR_GEN_FAILURE;
    }
}

// A private directory of this user: an existing directory, not a link,
// owned by us and closed to everybody else.
bool IsPrivateDirectory(const std::string& path) {
    struct stat info{};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// $XDG_RUNTIME_DIR when it is usable, else /tmp/kxlib-<uid> (made with mode
// 0700 when missing).  Empty when neither can be used safely.
std::string RuntimeDirectory() {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && xdg[0] == '/') {
        struct stat info{};
        if (stat(xdg, &info) == 0 && S_ISDIR(info.st_mode) && access(xdg, W_OK | X_OK) == 0) return xdg;
    }
    const std::string fallback = "/tmp/kxlib-" + std::to_string(geteuid());
    if (mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) return {};
    return IsPrivateDirectory(fallback) ? fallback : std::string();
}

// The name made into one safe file name: letters, digits, '_' and '-' stay,
// every other byte becomes %XX, so distinct names give distinct files and no
// name can climb out of the directory.
std::string FileNameOf(const char* name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string file = "kxlib-mutex-";
    for (const char* p = name; *p != '\0'; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-';
        if (plain) {
            file += static_cast<char>(c);
        } else {
            file += '%';
            file += kHex[c >> 4];
            file += kHex[c & 0xF];
        }
    }
    return file + ".lock";
}

// True when the locked descriptor still is the file at path: a holder that
// closed meanwhile removes its file, and a lock won on a removed file
// excludes nobody.
bool StillAtPath(int fd, const std::string& path) {
    struct stat held{};
    struct stat current{};
    return fstat(fd, &held) == 0 && stat(path.c_str(), &current) == 0 && held.st_dev == current.st_dev &&
           held.st_ino == current.st_ino;
}

}  // namespace

KxNamedMutex* KxNamedMutexCreate(const char* name, uint32_t* systemError) {
    uint32_t ignored = 0;
    uint32_t& error = systemError != nullptr ? *systemError : ignored;
    error = 0;
    if (name == nullptr || name[0] == '\0') {
        error = KX_SYSERR_INVALID_PARAMETER;
        return nullptr;
    }
    const std::string fileName = FileNameOf(name);
    if (fileName.size() > kMaxFileNameLength) {
        error = KX_SYSERR_INVALID_PARAMETER;
        return nullptr;
    }
    const std::string directory = RuntimeDirectory();
    if (directory.empty()) {
        error = KX_SYSERR_ACCESS_DENIED;
        return nullptr;
    }
    const std::string path = directory + "/" + fileName;
    for (;;) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            error = SystemErrorOf(errno);
            return nullptr;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int lockError = errno;
            close(fd);
            error = lockError == EWOULDBLOCK ? KX_SYSERR_ALREADY_EXISTS : SystemErrorOf(lockError);
            return nullptr;
        }
        if (StillAtPath(fd, path)) {
            auto* mutex = new (std::nothrow) KxNamedMutex{fd, path, true};
            if (mutex == nullptr) {
                unlink(path.c_str());
                close(fd);
                error = KX_SYSERR_NOT_ENOUGH_MEMORY;
            }
            return mutex;
        }
        close(fd);  // the file went away under us: take the new one
    }
}

uint32_t KxNamedMutexRelease(KxNamedMutex* mutex) {
    if (mutex == nullptr) return KX_SYSERR_INVALID_HANDLE;
    if (!mutex->owned) return KX_SYSERR_NOT_OWNER;
    mutex->owned = false;
    return 0;
}

uint32_t KxNamedMutexClose(KxNamedMutex* mutex) {
    if (mutex == nullptr) return KX_SYSERR_INVALID_HANDLE;
    // Remove the file while it is still locked, so that nobody can win a
    // lock on it that excludes no one.
    unlink(mutex->path.c_str());
    const int result = close(mutex->fd);
    const int closeError = errno;
    delete mutex;
    if (result == 0) return 0;
    return closeError == EBADF ? KX_SYSERR_INVALID_HANDLE : KX_SYSERR_GEN_FAILURE;
}
