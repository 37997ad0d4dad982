// kxload list: the boxes answering on COM1..COM4 and the USB devices, with
// the Tavo Interfaces that each VU Vede Vazi reaches by radio.
#include <cstdio>
#include <string>
#include <vector>

#include "kxlib/KxLib.h"
#include "tools/kxload/Commands.h"
#include "tools/kxload/Device.h"
#include "tools/kxload/DeviceNameCache.h"
#include "tools/kxload/output/Report.h"
#include "tools/kxload/output/Text.h"
#include "tools/kxload/platform/Ports.h"

namespace kxload {

namespace {

struct Listed {
    std::string device;  // as -d takes it
    KxDeviceHandle handle;
};

// Tries each port whose device path exists; a port with nothing behind it
// is left out, one that is in use is said on standard error.
void FindSerialBoxes(std::vector<Listed>& found, Report& report) {
    for (uint32_t port = 1; port <= 4 && !Report::StopPending(); ++port) {
        char path[4096];
        if (GetKxComPortPath(port, path, sizeof path, nullptr) != 0 || !PortPathExists(path)) {
            continue;
        }
        uint32_t error = 0;
        KxDeviceHandle handle = OpenSerialBox(port, error);
        if (handle != nullptr) {
            found.push_back({"COM" + std::to_string(port), handle});
        } else if (error == KXLIB_ERR_ACCESS_DENIED) {
            report.Warning("COM" + std::to_string(port) + " (" + path + ") is in use or not accessible");
        }
    }
}

void FindUsbDevices(std::vector<Listed>& found, Report& report) {
    if (ListUsbDevices(report) != 0) return;  // no USB support: the serial boxes are all there is
    for (uint32_t index = 0; index < GetKxUsbDeviceCount(); ++index) {
        found.push_back({"usb:" + std::to_string(index), GetKxUsbDeviceHandle(index)});
    }
}

int List(const Options&, Report& report) {
    Library library;
    std::vector<Listed> found;
    FindSerialBoxes(found, report);
    if (!Report::StopPending()) FindUsbDevices(found, report);
    if (Report::StopPending()) return report.Stopped("the list is not complete");

    std::vector<std::string> devices, names;
    if (!report.Json()) std::printf("%-7s %-6s %4s  %-32s %-9s %s\n", "DEV", "LINK", "TYPE", "NAME", "SERIAL", "FIRMWARE");
    for (const Listed& device : found) {
        const DeviceIdentity identity = ReadDeviceIdentity(device.handle);
        if (!report.Json()) {
            std::printf("%-7s %-6s %4u  %s %s %s\n", device.device.c_str(), identity.link, identity.type,
                        ShownPadded(identity.name, 32).c_str(), ShownPadded(identity.serial, 9).c_str(),
                        Shown(identity.firmware).c_str());
        }
        JsonObject fields;
        fields.Text("device", device.device);
        identity.AddTo(fields);
        devices.push_back(fields.Json());
        names.push_back(device.device);
        if (device.device.starts_with("usb:") && !identity.serial.empty()) names.push_back("usb:" + identity.serial);
    }
    RememberDeviceNames(names);
    report.Fields().Raw("devices", JsonArray(devices));
    return kSuccessStatus;
}

}  // namespace

const Command kListCommand = {
    "list",
    kJsonOption,
    {},
    "the boxes on COM1..COM4 and the USB devices, radio ones included",
    "Lists every box that answers on COM1..COM4 (a port whose path does not\n"
    "exist is skipped), then the boxes on USB (found by the name they give, or\n"
    "by the id table), and behind each VU Vede Vazi the Tavo Interfaces it\n"
    "reaches by radio.  DEV is what -d takes to name the box in the other\n"
    "commands.  USB devices this user may not open are named on standard\n"
    "error with their ids and the udev rule that opens them.",
    "kxload list\n"
    "kxload list --json",
    List,
};

}  // namespace kxload
