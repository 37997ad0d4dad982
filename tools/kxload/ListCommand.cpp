// kxload list [--json]: the boxes answering on COM1..COM4 and the USB
// devices, with the Tavo Interfaces that each VU Vede Vazi reaches by radio.
#include <cstdio>
#include <string>
#include <vector>

#include "kxlib/KxLib.h"
#include "tools/kxload/Commands.h"
#include "tools/kxload/Device.h"
#include "tools/kxload/Options.h"
#include "tools/kxload/Report.h"
#include "tools/kxload/platform/Ports.h"

namespace kxload {

namespace {

struct Listed {
    std::string device;  // as -d takes it
    const char* link;    // "serial", "usb", "radio"
    KxDeviceHandle handle;
};

// Tries each port whose device path exists; a port with nothing behind it
// is left out, one that is in use is said on standard error.
void FindSerialBoxes(std::vector<Listed>& found) {
    for (uint32_t port = 1; port <= 4; ++port) {
        char path[4096];
        if (GetKxComPortPath(port, path, sizeof path, nullptr) != 0 || !PortPathExists(path)) continue;
        uint32_t error = 0;
        KxDeviceHandle handle = OpenSerialBox(port, error);
        if (handle != nullptr) {
            found.push_back({"COM" + std::to_string(port), "serial", handle});
        } else if (error == KXLIB_ERR_ACCESS_DENIED) {
            std::fprintf(stderr, "kxload: COM%u (%s) is in use or not accessible\n", port, path);
        }
    }
}

void FindUsbDevices(std::vector<Listed>& found) {
    if (ListUsbDevices() != 0) return;  // no USB support: the serial boxes are all there is
    for (uint32_t index = 0; index < GetKxUsbDeviceCount(); ++index) {
        KxDeviceHandle handle = GetKxUsbDeviceHandle(index);
        const char* link = GetKxDeviceTyp(handle) == KX_TAVO_IF_OVER_RF ? "radio" : "usb";
        found.push_back({"usb:" + std::to_string(index), link, handle});
    }
}

}  // namespace

int RunList(int argc, char** argv) {
    const std::optional<Options> options = ParseOptions(argc, argv, kJsonOption, 0);
    if (!options) return kWrongArguments;
    Report report(options->json);
    Library library;
    std::vector<Listed> found;
    FindSerialBoxes(found);
    FindUsbDevices(found);

    std::vector<std::string> devices;
    if (!options->json) std::printf("%-7s %-6s %4s  %-32s %-9s %s\n", "DEV", "LINK", "TYPE", "NAME", "SERIAL", "FIRMWARE");
    for (const Listed& device : found) {
        const DeviceIdentity identity = ReadDeviceIdentity(device.handle);
        if (!options->json) {
            std::printf("%-7s %-6s %4u  %-32s %-9s %s\n", device.device.c_str(), device.link, identity.type,
                        identity.name.c_str(), identity.serial.c_str(), identity.firmware.c_str());
        }
        JsonObject fields;
        fields.Text("device", device.device).Text("link", device.link);
        identity.AddTo(fields);
        devices.push_back(fields.Json());
    }
    report.Fields().Raw("devices", JsonArray(devices));
    return report.Finish(kSuccessStatus);
}

}  // namespace kxload
