// Serial ports as the system names them, for kxload ports and list.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kxload {

// True when a serial port's device path names something that is there.
bool PortPathExists(const char* path);

// How the user's and the machine's ports file are named to people.
struct PortFileNames {
    const char* user;
    const char* system;
};
PortFileNames PortsFileNames();

// The help's words on where the ports are looked up, from the opening
// parenthesis on (two lines, the first without its line end).
const char* PortsHelp();

// The serial ports the system itself lists (Windows: COM1, COM5, ...), in
// order; none where the system keeps no such list.
std::optional<std::vector<std::string>> SystemSerialPorts();

}  // namespace kxload
