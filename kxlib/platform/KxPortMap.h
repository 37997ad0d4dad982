// Which device path serial port n (COM1..COM4) uses, and where that choice
// comes from.  Looked up afresh at every open, so a changed variable or file
// counts without restarting the program.  Internal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Where the path of a port comes from, in the order of precedence
// (KX_COM_PATH_... of KxLib.h).
enum class KxPortSource : uint32_t {
    Default = 0,     // the system's own name of the port (KxDefaultPortPath)
    Variable = 1,    // KXLIB_COM<n>
    UserFile = 2,    // the user's ports file
    SystemFile = 3,  // the machine's ports file
};

struct KxPortMapping {
    std::string path;
    KxPortSource source = KxPortSource::Default;
};

// The files read, in order; tests put their own in place.
struct KxPortMapFiles {
    std::string user;    // empty: none
    std::string system;  // empty: none
};

// The user's and the machine's ports file of this system.
KxPortMapFiles KxDefaultPortMapFiles();

// The system's own device path of port 1..4 (COM1 is the first serial port).
std::string KxDefaultPortPath(uint32_t port);

// The path named for COM<port> in a ports file: lines "COM<n>=path", blanks
// around the name and the path ignored, empty lines and lines starting with
// '#' skipped; the last line for a port wins.  Empty when the file names no
// path for the port (or cannot be read).
std::string KxPortFromFile(const std::string& file, uint32_t port);

// Port 1..4: the non-empty variable KXLIB_COM<n>, else the user file, else the
// system file, else the system's own name of the port.
KxPortMapping KxLookupPort(uint32_t port, const KxPortMapFiles& files);
