// Claimed names as Unix sockets bound to a name in Linux's abstract socket
// namespace.  The bound name is the lock: it is one for the whole machine
// (per network namespace) whatever the user or the environment of the
// holder, no file is involved that another user could plant or replace, and
// the kernel frees the name when its socket closes, also when the holder
// dies.  A second bind of the name, from any process or from this one, fails
// with EADDRINUSE.
#include "kxlib/platform/KxNameClaim.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

#include "kxlib/KxUsbDriver.h"

namespace {

// Every name of this library lies under this prefix, apart from other
// programs' names.
constexpr char kNamePrefix[] = "kxlib/";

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

// The abstract address of `name`: a leading zero byte, then prefix and name
// (not zero-terminated; the length tells where it ends).  False when the
// name does not fit (about 100 bytes).
bool AbstractAddress(const std::string& name, sockaddr_un& address, socklen_t& length) {
    const std::string full = kNamePrefix + name;
    if (1 + full.size() > sizeof address.sun_path) return false;
    address = {};
    address.sun_family = AF_UNIX;
    std::copy(full.begin(), full.end(), address.sun_path + 1);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + full.size());
    return true;
}

}  // namespace

uint32_t KxClaimName(const std::string& name, intptr_t* claim) {
    sockaddr_un address{};
    socklen_t length = 0;
    if (!AbstractAddress(name, address, length)) return KX_SYSERR_INVALID_PARAMETER;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return SystemErrorOf(errno);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        const uint32_t error = SystemErrorOf(errno);
        close(fd);
        return error;
    }
    *claim = fd;
    return 0;
}

uint32_t KxUnclaimName(intptr_t claim) {
    if (close(static_cast<int>(claim)) == 0) return 0;
    return errno == EBADF ? KX_SYSERR_INVALID_HANDLE : KX_SYSERR_GEN_FAILURE;
}
