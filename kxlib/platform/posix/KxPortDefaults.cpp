// Where serial ports are on a POSIX system: COM<n> is /dev/ttyS<n-1>; the
// ports files are the user's under $HOME and the machine's under /etc.
#include <cstdlib>

#include "kxlib/platform/KxPortMap.h"

KxPortMapFiles KxDefaultPortMapFiles() {
    KxPortMapFiles files;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') files.user = std::string(home) + "/.config/kxlib/ports";
    files.system = "/etc/kxlib/ports";
    return files;
}

std::string KxDefaultPortPath(uint32_t port) { return "/dev/ttyS" + std::to_string(port - 1); }
