#include "tools/kxload/platform/Ports.h"

#include <sys/stat.h>

namespace kxload {

bool PortPathExists(const char* path) {
    struct stat info{};
    return ::stat(path, &info) == 0;
}

PortFileNames PortsFileNames() { return {"~/.config/kxlib/ports", "/etc/kxlib/ports"}; }

const char* PortsHelp() {
    return "(variable KXLIB_COM<n>,\n"
           "            ~/.config/kxlib/ports, /etc/kxlib/ports, default /dev/ttyS<n-1>)";
}

// Device nodes come and go with no list of serial ports beside them; the
// README names /dev/serial/by-id/ for adapters.
std::optional<std::vector<std::string>> SystemSerialPorts() { return std::nullopt; }

}  // namespace kxload
