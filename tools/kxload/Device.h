// The library for the length of one command, and the device a command names:
// COM1..COM4, usb:N (index of "kxload list") or usb:SERIAL.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kxlib/KxLib.h"
#include "tools/kxload/Options.h"
#include "tools/kxload/output/Report.h"

namespace kxload {

// InitKxLib on construction, CloseKxLib (which closes every device) at the end.
class Library {
public:
    Library();
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
};

// The fixed names the serial identification gives, and the USB ones.
bool IsTavoInterface(uint32_t type);

// What a device says of itself, as list and info show it.
struct DeviceIdentity {
    const char* link = "";  // "serial", "usb" or "radio"
    uint32_t type = 0;
    std::string name, serial, firmware;  // UTF-8
    uint32_t firmwareVersion = 0;
    // Adds "link", "type", "deviceName", "serial", "firmware" and "firmwareVersion".
    void AddTo(JsonObject& fields) const;
};
DeviceIdentity ReadDeviceIdentity(KxDeviceHandle handle);

// What -d names: COM1..COM4, usb:N (N of one or two digits), usb:SERIAL.
struct DeviceName {
    enum class Kind { Com, UsbIndex, UsbSerial } kind;
    uint32_t number = 0;  // port 1..4 or USB index
    std::string serial;
};
std::optional<DeviceName> ParseDeviceName(std::string_view dev);

// Opens the Tavo Interface on COM<port>: the handle, or null and `error`.
KxDeviceHandle OpenSerialBox(uint32_t port, uint32_t& error);

// Lists the USB devices (refused ones are a warning); 0, or the library's code.
uint32_t ListUsbDevices(Report& report);
// The index of the listed device whose serial text is `serial` (any case).
// A radio interface answers to its own serial number.  -1 when none.
int32_t FindUsbDevice(std::string_view serial);

// Opens the device `dev` names.  0 with `handle` set, or the exit status
// (reported): kUsageStatus for a name that names no device, kNoDeviceStatus
// when the device is not there, cannot be opened or is in use.
int OpenDevice(std::string_view dev, Report& report, KxDeviceHandle& handle);

// The frame of a device command: the device -d names as "device" in the
// JSON (AddDeviceField), then the library, the device opened (its identity in
// the JSON) and `body` with the handle (OpenAndRun); body's status is the
// command's.  A stop request before the body ends the command.
int RunWithDevice(const Options& options, Report& report, const std::function<int(KxDeviceHandle)>& body);
void AddDeviceField(const Options& options, Report& report);
int OpenAndRun(const Options& options, Report& report, const std::function<int(KxDeviceHandle)>& body);

}  // namespace kxload
