/*
 * Turns a BoxChoice into the list of BoxTargets a download to many boxes serves. With -d names,
 * FindNamedBoxes resolves each name in the order given: serial ports are probed on their own
 * threads and USB names are resolved at once. Without names, the existing COM ports are probed
 * side by side, and then the listed USB devices of the chosen kinds are added. Serial targets come
 * back already opened, USB ones only with a handle. DropRepeats ends both paths, so a box reached
 * by two names is served once.
 */
#include "tools/kxload/boxes/BoxFinder.h"

#include <algorithm>
#include <filesystem>
#include <future>
#include <sstream>
#include <string>

#include "tools/kxload/Commands.h"
#include "tools/kxload/Device.h"
#include "tools/kxload/output/Text.h"

namespace kxload {

namespace {

constexpr uint32_t kComPorts = 4;

std::string ComName(uint32_t port) { return "COM" + std::to_string(port); }

BoxTarget Target(const std::string& device, const char* link) {
    BoxTarget target;
    target.result.device = device;
    target.result.link = link;
    return target;
}

}  // namespace

// Opening is the probe: a handle means a box answered. On failure the library's code goes into the
// result, so a caller can tell a port that denies access from one with nothing behind it.
BoxTarget ProbeSerialBox(uint32_t port) {
    BoxTarget target = Target(ComName(port), "serial");
    uint32_t error = 0;
    target.handle = OpenSerialBox(port, error);
    target.open = target.handle != nullptr;
    if (!target.open) target.result.FailInLibrary("OpenKxCommDevice", error);
    return target;
}

// Only a zero return from GetKxComPortPath counts as a path. The error_code overload keeps
// filesystem::exists from throwing, so a path that cannot be checked reads as missing.
bool ComPortExists(uint32_t port) {
    char path[4096];
    std::error_code missing;
    return GetKxComPortPath(port, path, sizeof path, nullptr) == 0 && std::filesystem::exists(path, missing);
}

namespace {

// Every port that exists is tried, all at once: a port with nothing behind
// it takes more than a second to tell.  One that is in use is a warning.
void FindSerialBoxes(std::vector<BoxTarget>& found, Report& report) {
    std::vector<std::future<BoxTarget>> probes;
    for (uint32_t port = 1; port <= kComPorts; ++port) {
        if (ComPortExists(port)) probes.push_back(std::async(std::launch::async, ProbeSerialBox, port));
    }
    // Results are taken in port order, so the boxes found keep the order COM1..COM4 however the
    // probes finish. A port that fails for any reason but access denied is dropped without a word.
    for (auto& probe : probes) {
        BoxTarget target = probe.get();
        if (target.open) {
            found.push_back(std::move(target));
        } else if (target.result.code == KXLIB_ERR_ACCESS_DENIED) {
            report.Warning(target.result.device + " is in use or not accessible");
        }
    }
}

}  // namespace

// A radio box gets the index of its link, which Turns in BoxRun uses to put the boxes behind one
// link on one thread.
BoxTarget UsbBoxTarget(uint32_t index) {
    const KxDeviceHandle handle = GetKxUsbDeviceHandle(index);
    const bool radio = GetKxDeviceTyp(handle) == KX_TAVO_IF_OVER_RF;
    BoxTarget target = Target("usb:" + LibraryText(GetKxSerialNumberText(handle)), radio ? "radio" : "usb");
    target.handle = handle;
    if (radio) target.linkIndex = LinkIndexOf(index);
    return target;
}

namespace {

// A plain USB interface counts only with choice.usb, and a box over radio only with choice.radio.
// Any other type, such as a link itself, is never a target.
void FindUsbBoxes(const BoxChoice& choice, std::vector<BoxTarget>& found) {
    for (uint32_t index = 0; index < GetKxUsbDeviceCount(); ++index) {
        const uint32_t type = GetKxDeviceTyp(GetKxUsbDeviceHandle(index));
        if ((type == KX_TAVO_IF_USB && choice.usb) || (type == KX_TAVO_IF_OVER_RF && choice.radio)) {
            found.push_back(UsbBoxTarget(index));
        }
    }
}

// A usb:N name uses N as the index; a usb:SERIAL name uses FindUsbDevice's index, which is
// negative when nothing matches. An index out of range, a null handle or a failed listing gives a
// target that has already failed with kNoDeviceStatus and has no handle, so it is never opened and
// never dropped as a repeat.
BoxTarget NamedUsbBox(const DeviceName& name, const std::string& device, bool listed) {
    const int32_t index = name.kind == DeviceName::Kind::UsbIndex ? static_cast<int32_t>(name.number)
                                                                  : FindUsbDevice(name.serial);
    if (!listed || index < 0 || static_cast<uint32_t>(index) >= GetKxUsbDeviceCount() ||
        GetKxUsbDeviceHandle(static_cast<uint32_t>(index)) == nullptr) {
        BoxTarget missing = Target(device, "usb");
        missing.result.Fail("no USB device " + (name.kind == DeviceName::Kind::UsbIndex
                                                    ? std::to_string(name.number)
                                                    : "with serial number " + name.serial),
                            kNoDeviceStatus);
        return missing;
    }
    BoxTarget target = UsbBoxTarget(static_cast<uint32_t>(index));
    // The label stays as -d wrote it (usb:0), not the usb:SERIAL that UsbBoxTarget built.
    target.result.device = device;
    return target;
}

// The boxes -d names, in its order; the serial ones are tried side by side.
std::vector<BoxTarget> FindNamedBoxes(const BoxChoice& choice, Report& report) {
    // The USB list is read once, and only when some name is not a COM port. The dereference below
    // relies on NamesAreDevices having refused unparsable names first.
    std::vector<std::optional<DeviceName>> names;
    bool anyUsb = false;
    for (const std::string& device : choice.devices) {
        names.push_back(ParseDeviceName(device));
        anyUsb = anyUsb || (names.back() && names.back()->kind != DeviceName::Kind::Com);
    }
    const bool listed = anyUsb && ListUsbDevices(report) == 0;
    std::vector<std::future<BoxTarget>> pending;
    std::vector<uint32_t> portsTried;
    for (size_t i = 0; i < names.size(); ++i) {
        const DeviceName& name = *names[i];
        if (name.kind == DeviceName::Kind::Com) {
            // A port named twice (COM1, com1) is tried once.
            if (std::find(portsTried.begin(), portsTried.end(), name.number) != portsTried.end()) continue;
            portsTried.push_back(name.number);
            pending.push_back(std::async(std::launch::async, ProbeSerialBox, name.number));
        } else {
            // A USB name is resolved on this thread and wrapped in a ready future, so pending
            // keeps the -d order for both kinds.
            std::promise<BoxTarget> now;
            now.set_value(NamedUsbBox(name, choice.devices[i], listed));
            pending.push_back(now.get_future());
        }
    }
    std::vector<BoxTarget> found;
    for (auto& target : pending) found.push_back(target.get());
    return found;
}

// The same box named twice (COM1 and com1, usb:0 and usb:SERIAL) is served once.
void DropRepeats(std::vector<BoxTarget>& targets) {
    std::vector<BoxTarget> once;
    for (BoxTarget& target : targets) {
        const bool repeat = target.handle != nullptr &&
                            std::any_of(once.begin(), once.end(), [&](const BoxTarget& t) { return t.handle == target.handle; });
        if (!repeat) once.push_back(std::move(target));
    }
    targets = std::move(once);
}

}  // namespace

// Devices are copied whatever --only says, and FindBoxes ignores the three flags once any -d is
// given. With --only, all three start false and each word sets one: 'usb,rf' leaves serial off,
// and an empty word between two commas is refused.
std::optional<BoxChoice> ParseBoxChoice(const Options& options, std::string& problem) {
    BoxChoice choice;
    choice.devices = options.devices;
    if (!options.only) return choice;
    choice.serial = choice.usb = choice.radio = false;
    std::stringstream words(*options.only);
    for (std::string word; std::getline(words, word, ',');) {
        if (word == "com") {
            choice.serial = true;
        } else if (word == "usb") {
            choice.usb = true;
        } else if (word == "rf") {
            choice.radio = true;
        } else {
            problem = "--only takes com, usb or rf (or several, joined by commas), not '" + Shown(word) + "'";
            return std::nullopt;
        }
    }
    return choice;
}

std::vector<BoxTarget> FindBoxes(const BoxChoice& choice, Report& report) {
    std::vector<BoxTarget> found;
    if (!choice.devices.empty()) {
        found = FindNamedBoxes(choice, report);
    } else {
        if (choice.serial) FindSerialBoxes(found, report);
        // USB is skipped when a stop came during the serial probes, or when listing the devices
        // fails.
        if ((choice.usb || choice.radio) && !Report::StopPending() && ListUsbDevices(report) == 0) {
            FindUsbBoxes(choice, found);
        }
    }
    // The first target of each handle is kept; targets without a handle all stay.
    DropRepeats(found);
    return found;
}

// Walks back from usbIndex-1. The first link met is the answer, and a device that is neither a
// link nor a radio box ends the walk with -1. For the listing [link, radio, radio], LinkIndexOf(2)
// passes index 1 and returns 0; for [usb, radio], LinkIndexOf(1) returns -1.
int LinkIndexOf(uint32_t usbIndex) {
    for (uint32_t index = usbIndex; index-- > 0;) {
        const uint32_t type = GetKxDeviceTyp(GetKxUsbDeviceHandle(index));
        if (type == KX_TAVO_RF_DATA_LINK) return static_cast<int>(index);
        if (type != KX_TAVO_IF_OVER_RF) return -1;
    }
    return -1;
}

}  // namespace kxload
