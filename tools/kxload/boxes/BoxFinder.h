// Which boxes a download to many boxes goes to: every box that answers (the
// Tavo Interfaces on USB and by radio, and the COM ports that exist and
// answer), narrowed by --only, or the boxes a list of -d names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kxlib/KxLib.h"
#include "tools/kxload/Options.h"
#include "tools/kxload/boxes/BoxResult.h"
#include "tools/kxload/output/Report.h"

namespace kxload {

struct BoxChoice {
    bool serial = true;
    bool usb = true;
    bool radio = true;
    std::vector<std::string> devices;  // -d, in the order given; empty: every box that answers
};

// --only takes "com", "usb" or "rf", or several joined by commas; without it
// every link counts.  Nothing, with `problem` set, when it names another.
std::optional<BoxChoice> ParseBoxChoice(const Options& options, std::string& problem);

struct BoxTarget {
    BoxResult result;  // device and link; a box -d names that is not there has failed already
    KxDeviceHandle handle = nullptr;
    bool open = false;  // opened while it was looked for (a serial box)
    int linkIndex = -1;  // a box reached by radio: its VU Vede Vazi's USB index
};

// Finds the boxes, in the order COM1..COM4, then USB (the library
// initialised).  The serial ports are tried side by side.
std::vector<BoxTarget> FindBoxes(const BoxChoice& choice, Report& report);

// The box on COM<port>, opened; a port where nothing answers fails (in
// about 1.4 s).
BoxTarget ProbeSerialBox(uint32_t port);
// Whether the device path of COM<port> exists.
bool ComPortExists(uint32_t port);
// The listed USB device at `index` as a target: usb:SERIAL, its link.
BoxTarget UsbBoxTarget(uint32_t index);

// A radio box's VU Vede Vazi: the nearest link listed before its index, as
// the listing puts the boxes a link reaches right after it.  -1 for none.
int LinkIndexOf(uint32_t usbIndex);

}  // namespace kxload
