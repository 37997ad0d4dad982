// Serial ports as the system names them, for kxload ports and list.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kxload {

// True when a serial port's device path names something that is there.
bool PortPathExists(const char* path);

// The user's and the machine's ports file, as people name them.
extern const char kUserPortsFile[];
extern const char kSystemPortsFile[];

// The help text of kxload ports and its examples, for this system.
extern const char kPortsHelp[];
extern const char kPortsExamples[];

// The serial ports the system itself lists (Windows: COM1, COM5, ...), in
// order; none where the system keeps no such list.
std::optional<std::vector<std::string>> SystemSerialPorts();

}  // namespace kxload
