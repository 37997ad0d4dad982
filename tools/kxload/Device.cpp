/*
 * Turns a device name given on the command line into an open library handle, reports what the
 * device says of itself, and frames each device command. ParseDeviceName sorts the name into a COM
 * port, a USB index or a USB serial; OpenDevice then takes the COM path through OpenSerialBox or
 * the USB path through ListUsbDevices and FindUsbDevice. RunWithDevice and OpenAndRun hold a
 * Library for the whole command, so every path out of the body, including failures and stops, ends
 * with CloseKxLib. Failures are told through Report with kUsageStatus or kNoDeviceStatus.
 */
#include "tools/kxload/Device.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "tools/kxload/Commands.h"
#include "tools/kxload/IgnoredFiles.h"
#include "tools/kxload/UdevRules.h"
#include "tools/kxload/output/Text.h"

namespace kxload {

namespace {

constexpr uint32_t kLoaderCommParam = 5;  // stored by the library, not interpreted
constexpr uint32_t kUsbSlotCount = 80;

// Ignored files are warned of whether or not the open worked. On failure the note shows which path
// the port number maps to, so the user can tell a wrong mapping from a silent box.
int OpenCom(uint32_t port, Report& report, KxDeviceHandle& handle) {
    uint32_t error = 0;
    handle = OpenSerialBox(port, error);
    WarnOfIgnoredFiles(report);
    if (handle != nullptr) return kSuccessStatus;
    char path[4096] = "";
    GetKxComPortPath(port, path, sizeof path, nullptr);
    report.Note("COM" + std::to_string(port) + " is " + path);
    return report.LibraryFailure("OpenKxCommDevice", error, kNoDeviceStatus);
}

// A name of kind Com never gets here; `name` is either a USB index or a serial text.
int OpenUsb(const DeviceName& name, Report& report, KxDeviceHandle& handle) {
    if (const uint32_t listed = ListUsbDevices(report); listed != 0) {
        return report.LibraryFailure("InitKxUsbDeviceList", listed, kNoDeviceStatus);
    }
    // An unknown serial gives -1, and the check below keeps -1 away from GetKxUsbDeviceHandle.
    const int32_t index = name.kind == DeviceName::Kind::UsbIndex ? static_cast<int32_t>(name.number)
                                                                  : FindUsbDevice(name.serial);
    handle = index >= 0 ? GetKxUsbDeviceHandle(static_cast<uint32_t>(index)) : nullptr;
    // A null handle and an index past the listed count are both treated as absent; for example
    // usb:5 with two boxes listed fails here with kNoDeviceStatus.
    if (handle == nullptr || static_cast<uint32_t>(index) >= GetKxUsbDeviceCount()) {
        handle = nullptr;
        return report.Failure("no USB device " + (name.kind == DeviceName::Kind::UsbIndex
                                                      ? std::to_string(name.number)
                                                      : "with serial number " + name.serial),
                              kNoDeviceStatus);
    }
    if (const uint32_t opened = OpenKxUsbDevice(handle); opened != 0) {
        handle = nullptr;
        return report.LibraryFailure("OpenKxUsbDevice", opened, kNoDeviceStatus);
    }
    return kSuccessStatus;
}

// The serial identification gives the types 10, 20, 50 and 70; every other
// type came by USB, 80 by radio through a VU Vede Vazi.
const char* LinkWord(uint32_t type) {
    switch (type) {
    case KX_LUMIC_IF:
    case KX_LUMIC_IF_SLAVE:
    case KX_TAVO_IF_LIM:
    case KX_TAVO_IF_COM: return "serial";
    case KX_TAVO_IF_OVER_RF: return "radio";
    default: return "usb";
    }
}

}  // namespace

// "COM1".."COM4" (any case), "usb:N" with N of one or two digits, else "usb:SERIAL".
std::optional<DeviceName> ParseDeviceName(std::string_view dev) {
    // Only exactly four characters pass, so "com3" gives port 3, while "COM5" or "COM10" fall
    // through and are refused by the usb: test below.
    if (dev.size() == 4 && strncasecmp(dev.data(), "COM", 3) == 0 && dev[3] >= '1' && dev[3] <= '4') {
        return DeviceName{DeviceName::Kind::Com, static_cast<uint32_t>(dev[3] - '0'), {}};
    }
    // "usb:" with nothing after it is refused instead of being read as an empty serial.
    if (!dev.starts_with("usb:") || dev.size() == 4) return std::nullopt;
    const std::string rest(dev.substr(4));
    // At most two digits count as an index: "usb:07" is index 7, while "usb:123" or "usb:1A" are
    // looked up as serial texts.
    const bool digits = rest.size() <= 2 && rest.find_first_not_of("0123456789") == std::string::npos;
    if (digits) return DeviceName{DeviceName::Kind::UsbIndex, static_cast<uint32_t>(std::atoi(rest.c_str())), {}};
    return DeviceName{DeviceName::Kind::UsbSerial, 0, rest};
}

// The result of InitKxLib is ignored here; a failure shows up later when the device is opened.
Library::Library() { InitKxLib(); }  // without USB support COM ports still work
Library::~Library() { CloseKxLib(); }

bool IsTavoInterface(uint32_t type) {
    return type == KX_TAVO_IF_COM || type == KX_TAVO_IF_USB || type == KX_TAVO_IF_OVER_RF;
}

DeviceIdentity ReadDeviceIdentity(KxDeviceHandle handle) {
    const uint32_t type = GetKxDeviceTyp(handle);
    return {LinkWord(type),
            type,
            LibraryText(GetKxDeviceName(handle)),
            LibraryText(GetKxSerialNumberText(handle)),
            LibraryText(GetKxFirmwareText(handle)),
            GetKxFirmware(handle)};
}

void DeviceIdentity::AddTo(JsonObject& fields) const {
    fields.Text("link", link)
        .Number("type", type)
        .Text("deviceName", name)
        .Text("serial", serial)
        .Text("firmware", firmware)
        .Number("firmwareVersion", firmwareVersion);
}

KxDeviceHandle OpenSerialBox(uint32_t port, uint32_t& error) {
    return OpenKxCommDevice(port, KX_TAVO_IF_COM, kLoaderCommParam, &error);
}

// A box this user may not open is left out of the listing; saying so spares
// the user a hunt for a box that seems not to be there.
uint32_t ListUsbDevices(Report& report) {
    // The list is built first, so the warnings that follow describe the devices this listing left
    // out.
    const uint32_t result = InitKxUsbDeviceList();
    WarnOfIgnoredFiles(report);
    TellRefusedDevices(report);
    return result;
}

int32_t FindUsbDevice(std::string_view serial) {
    const uint32_t count = GetKxUsbDeviceCount();
    // The search never goes past kUsbSlotCount indexes, even when the library reports a larger
    // count.
    for (uint32_t index = 0; index < count && index < kUsbSlotCount; ++index) {
        const char* text = GetKxSerialNumberText(GetKxUsbDeviceHandle(index));
        // The length check comes first, so strncasecmp compares the whole text and a serial that
        // is only a prefix of another does not match.
        if (text != nullptr && serial.size() == std::string_view(text).size() &&
            strncasecmp(text, serial.data(), serial.size()) == 0) {
            return static_cast<int32_t>(index);
        }
    }
    return -1;
}

int OpenDevice(std::string_view dev, Report& report, KxDeviceHandle& handle) {
    handle = nullptr;
    const std::optional<DeviceName> name = ParseDeviceName(dev);
    if (!name) {
        // A name that parses to nothing is a usage error (kUsageStatus), not a missing device.
        return report.UsageFailure("'" + Shown(dev) + "' names no device: COM1..COM4, usb:N or usb:SERIAL");
    }
    return name->kind == DeviceName::Kind::Com ? OpenCom(name->number, report, handle)
                                               : OpenUsb(*name, report, handle);
}

// Expects options.device to hold a value; it is dereferenced without a check.
void AddDeviceField(const Options& options, Report& report) { report.Fields().Text("device", *options.device); }

int OpenAndRun(const Options& options, Report& report, const std::function<int(KxDeviceHandle)>& body) {
    // A stop that arrives before the library is touched ends the command with nothing opened.
    if (Report::StopPending()) return report.Stopped("nothing was done");
    Library library;
    KxDeviceHandle handle = nullptr;
    if (const int status = OpenDevice(*options.device, report, handle); status != kSuccessStatus) return status;
    // The identity goes into the report before the body runs, so it is present even when the body
    // fails.
    ReadDeviceIdentity(handle).AddTo(report.Fields());
    // This second check catches a stop that came during the open; `library` then closes the device
    // as it goes out of scope.
    if (Report::StopPending()) return report.Stopped("nothing was done");
    return body(handle);
}

int RunWithDevice(const Options& options, Report& report, const std::function<int(KxDeviceHandle)>& body) {
    // The device field is added before the open, so a failed open still names the device it tried.
    AddDeviceField(options, report);
    return OpenAndRun(options, report, body);
}

}  // namespace kxload
