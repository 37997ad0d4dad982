// Named mutexes between processes as Unix sockets bound to a name in Linux's
// abstract socket namespace.  The bound name is the lock: it is one for the
// whole machine (per network namespace) whatever the user or the
// environment of the holder, no file is involved that another user could
// plant or replace, and the kernel frees the name when its socket closes,
// also when the holder dies.  A second bind of the name, from any process or
// from this one, fails with EADDRINUSE.
#include "kxlib/platform/KxNamedMutex.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <new>
#include <string>

#include "kxlib/KxUsbDriver.h"

struct KxNamedMutex {
    int fd;
    bool owned;
};

namespace {

// Every name of this library lies under this prefix, apart from other
// programs' names.
constexpr char kNamePrefix[] = "kxlib/";

std::string gScope;  // see KxNamedMutexSetScope

uint32_t SystemErrorOf(int error) {
    switch (error) {
        case EACCES:
        case EPERM: return KX_SYSERR_ACCESS_DENIED;
        case ENOMEM:
        case ENOBUFS: return KX_SYSERR_NOT_ENOUGH_MEMORY;
        case EADDRINUSE: return KX_SYSERR_ALREADY_EXISTS;
        default: return KX_SYSERR_GEN_FAILURE;
    }
}

// The abstract address of `name`: a leading zero byte, then prefix, scope
// and name (not zero-terminated; the length tells where it ends).  False
// when the name does not fit.
bool AbstractAddress(const char* name, sockaddr_un& address, socklen_t& length) {
    const std::string full = kNamePrefix + gScope + name;
    if (1 + full.size() > sizeof address.sun_path) return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::copy(full.begin(), full.end(), address.sun_path + 1);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + full.size());
    return true;
}

}  // namespace

KxNamedMutex* KxNamedMutexCreate(const char* name, uint32_t* systemError) {
    uint32_t ignored = 0;
    uint32_t& error = systemError != nullptr ? *systemError : ignored;
    error = 0;
    sockaddr_un address{};
    socklen_t length = 0;
    if (name == nullptr || name[0] == '\0' || !AbstractAddress(name, address, length)) {
        error = KX_SYSERR_INVALID_PARAMETER;
        return nullptr;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = SystemErrorOf(errno);
        return nullptr;
    }
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        error = SystemErrorOf(errno);
        close(fd);
        return nullptr;
    }
    auto* mutex = new (std::nothrow) KxNamedMutex{fd, true};
    if (mutex == nullptr) {
        close(fd);
        error = KX_SYSERR_NOT_ENOUGH_MEMORY;
    }
    return mutex;
}

uint32_t KxNamedMutexRelease(KxNamedMutex* mutex) {
    if (mutex == nullptr) return KX_SYSERR_INVALID_HANDLE;
    if (!mutex->owned) return KX_SYSERR_NOT_OWNER;
    mutex->owned = false;
    return 0;
}

uint32_t KxNamedMutexClose(KxNamedMutex* mutex) {
    if (mutex == nullptr) return KX_SYSERR_INVALID_HANDLE;
    const int result = close(mutex->fd);
    const int closeError = errno;
    delete mutex;
    if (result == 0) return 0;
    return closeError == EBADF ? KX_SYSERR_INVALID_HANDLE : KX_SYSERR_GEN_FAILURE;
}

void KxNamedMutexSetScope(const char* scope) { gScope = scope != nullptr ? scope : ""; }
