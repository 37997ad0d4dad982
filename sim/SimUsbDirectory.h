// Simulated USB devices that another process plugs in and pulls out: each
// file in a directory is one device, plugged in while the file is there.  So
// a test can plug boxes into a program it runs (with KXLIB_USB_DRIVER=sim and
// KXSIM_USB_DIR naming the directory) and pull them out again.
//
// A device file holds "key=value" lines (a line starting with "#" is a
// comment; values are taken up to the line's end):
//   serial=4000ABCD              the first serial number, hexadecimal (needed)
//   name=Tavo Interface          string descriptor 5 (the default); "Tavo
//                                I/O-Extension" and "Tavo VU Vede Vazi" make
//                                those devices
//   firmware=1.58.0.03           the firmware version (the default; a VU Vede
//                                Vazi's is 0.50.0.01)
//   radio=3:12AB0303 5:12AB0505  a VU Vede Vazi's Tavo Interfaces by radio:
//                                sub-channel and serial number of each
// Every Tavo Interface holds the demo program.  Write a file under a name
// that starts with "." and rename it into place, so that it is never read
// half written: such names are passed over.  Devices of files there at the
// start come in the order of the file names.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "sim/SimUsbDriver.h"
#include "sim/platform/DirectoryWatch.h"

namespace kxsim {

// The variable that names the directory for the simulated driver module.
constexpr const char* kSimUsbDirectoryVariable = "KXSIM_USB_DIR";

class SimUsbDirectory : public SimUsbDeviceSource {
public:
    // Plugs in the devices of the files there now.
    SimUsbDirectory(SimUsbDriver& driver, std::string directory);
    ~SimUsbDirectory() override;
    SimUsbDirectory(const SimUsbDirectory&) = delete;
    SimUsbDirectory& operator=(const SimUsbDirectory&) = delete;

    // Plugs in a device for each new file, pulls out the device of each file
    // that is gone.
    void Refresh() override;
    // Refreshes on a thread of its own whenever a file comes or goes.
    void StartWatching() override;
    void StopWatching() override;

private:
    SimUsbDriver& driver_;
    const std::string directory_;
    std::mutex refreshMutex_;
    std::map<std::string, size_t> plugged_;     // file name -> device of the driver
    std::map<std::string, FileStamp> refused_;  // files that are no device, as they were read
    std::mutex watchMutex_;
    std::unique_ptr<DirectoryWatch> watch_;
};

}  // namespace kxsim
