#include "tools/kxload/platform/Ports.h"

#include <sys/stat.h>

namespace kxload {

bool PortPathExists(const char* path) {
    struct stat info{};
    return ::stat(path, &info) == 0;
}

const char kUserPortsFile[] = "~/.config/kxlib/ports";
const char kSystemPortsFile[] = "/etc/kxlib/ports";

const char kPortsHelp[] =
    "Tells for each of COM1..COM4 the device path the library opens, where that\n"
    "path comes from (the variable KXLIB_COM<n>, ~/.config/kxlib/ports,\n"
    "/etc/kxlib/ports, or the default /dev/ttyS<n-1>), and whether it exists.";
const char kPortsExamples[] =
    "kxload ports\n"
    "KXLIB_COM1=/dev/pts/3 kxload ports --json";

// Device nodes come and go with no list of serial ports beside them; the
// README names /dev/serial/by-id/ for adapters.
std::optional<std::vector<std::string>> SystemSerialPorts() { return std::nullopt; }

}  // namespace kxload
