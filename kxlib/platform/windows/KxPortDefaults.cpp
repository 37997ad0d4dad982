// Where serial ports are on Windows: COM<n> is the device \\.\COM<n>; the
// ports files are the user's under %APPDATA% and the machine's under
// %PROGRAMDATA%, each in a folder kxlib.
#include "kxlib/platform/KxEnvironment.h"
#include "kxlib/platform/KxPortMap.h"

namespace {

std::string PortsFileBelow(const char* variable) {
    const std::optional<std::string> folder = KxEnvironmentValue(variable);
    if (!folder || folder->empty()) return {};
    return *folder + "\\kxlib\\ports";
}

}  // namespace

KxPortMapFiles KxDefaultPortMapFiles() { return {PortsFileBelow("APPDATA"), PortsFileBelow("PROGRAMDATA")}; }

std::string KxDefaultPortPath(uint32_t port) { return "\\\\.\\COM" + std::to_string(port); }
