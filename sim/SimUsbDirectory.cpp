/*
 * Turns the files of one directory into devices of a SimUsbDriver. Refresh reads each new file
 * into a DeviceFile through ReadDeviceFile and ParseLine, DeviceOf builds the box or radio link
 * with its USB description, and the driver's device index is kept per file name; a file that
 * disappears has its device unplugged. Refused files are remembered with their stamp so they are
 * not read again until they change. A DirectoryWatch, once started, calls Refresh on its own
 * thread, and refreshMutex_ keeps such calls apart from refreshes made through the driver.
 */
#include "sim/SimUsbDirectory.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "sim/DemoBox.h"
#include "sim/VirtualRadioLink.h"

namespace kxsim {

namespace {

constexpr char kLinkName[] = "Tavo VU Vede Vazi";
constexpr char kExtensionName[] = "Tavo I/O-Extension";

struct RadioBox {
    unsigned subChannel;
    uint32_t serial;
};

struct DeviceFile {
    BoxIdentity identity = DemoIdentity();
    bool hasSerial = false;
    bool hasFirmware = false;
    std::vector<RadioBox> radio;
};

bool ParseSerial(const std::string& text, uint32_t& serial) {
    char* end = nullptr;
    // Hexadecimal only; the text must be non-empty, at most 8 characters and used up entirely:
    // "4000ABCD" gives 0x4000ABCD, while "4000ABCDE" and "40G" are refused.
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (text.empty() || text.size() > 8 || *end != '\0') return false;
    serial = static_cast<uint32_t>(value);
    return true;
}

// "3:12AB0303 5:12AB0505" (blanks or commas between the items).
bool ParseRadio(std::string text, std::vector<RadioBox>& radio) {
    // Commas count as blanks, so "3:12AB0303,5:12AB0505" and "3:12AB0303 5:12AB0505" read alike.
    for (char& c : text) {
        if (c == ',') c = ' ';
    }
    std::istringstream items(text);
    std::string item;
    while (items >> item) {
        const size_t colon = item.find(':');
        RadioBox box{};
        // Each item is one digit 1 to 8, a colon at position 1 and a serial: "3:12AB0303" gives
        // sub-channel 3 and serial 0x12AB0303; "9:1" or "10:1" refuses the whole line.
        if (colon != 1 || item[0] < '1' || item[0] > '8' || !ParseSerial(item.substr(2), box.serial)) return false;
        box.subChannel = static_cast<unsigned>(item[0] - '0');
        radio.push_back(box);
    }
    // An empty value has no items and is accepted; repeated radio lines add to the list.
    return true;
}

bool ParseLine(const std::string& key, const std::string& value, DeviceFile& file) {
    if (key == "name") {
        file.identity.deviceName = value;
        return true;
    }
    // The assignment records whether this line parsed; a later serial= line overrides an earlier
    // one, its success included.
    if (key == "serial") return file.hasSerial = ParseSerial(value, file.identity.serialNumbers[0]);
    if (key == "firmware") return file.hasFirmware = ParseFirmwareText(value.c_str(), file.identity.firmwareVersion);
    if (key == "radio") return ParseRadio(value, file.radio);
    // Any other key, or a key with blanks around it such as "serial ", refuses the file.
    return false;
}

// False, with a word on standard error, for a file that is not a device.
bool ReadDeviceFile(const std::string& path, DeviceFile& file) {
    std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())));
    std::string line;
    while (std::getline(in, line)) {
        // Strips the carriage return of a file written with CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const size_t equals = line.find('=');
        // A line without "=" refuses the whole file; nothing after it is read.
        if (equals == std::string::npos || !ParseLine(line.substr(0, equals), line.substr(equals + 1), file)) {
            std::fprintf(stderr, "kxsimusb: %s: not understood: %s\n", path.c_str(), line.c_str());
            return false;
        }
    }
    if (!file.hasSerial) std::fprintf(stderr, "kxsimusb: %s: no serial=\n", path.c_str());
    // A file that cannot be opened reads as empty and so is refused for lacking serial=.
    return file.hasSerial;
}

// A Tavo Interface with the demo program and serial numbers from `serial` on.
std::shared_ptr<VirtualBox> DemoBoxWithSerial(BoxIdentity identity, uint32_t serial) {
    // The given serial is the first of three consecutive numbers.
    identity.serialNumbers = {serial, serial + 1, serial + 2};
    return MakeDemoBox(identity);
}

SimUsbDeviceSpec DeviceOf(DeviceFile file) {
    BoxIdentity& identity = file.identity;
    if (identity.deviceName == kLinkName) {
        const BoxIdentity demoLink = RadioLinkIdentity();
        identity.productText = demoLink.productText;
        // A VU Vede Vazi keeps the file's name and serial, takes its product text from
        // RadioLinkIdentity, and takes its firmware from there too unless firmware= was given.
        if (!file.hasFirmware) identity.firmwareVersion = demoLink.firmwareVersion;
        auto link = std::make_shared<VirtualRadioLink>(identity);
        // Radio boxes are built from DemoIdentity, so the file's firmware does not reach them.
        for (const RadioBox& box : file.radio) link->Attach(box.subChannel, DemoBoxWithSerial(DemoIdentity(), box.serial));
        return MakeSimUsbDevice(identity, link);
    }
    if (identity.deviceName == kExtensionName) {
        identity.productText = "Kalvex Tavo I/O-Extension (Dorvan GmbH)";
        // The extension gets no demo program, and its other two serial numbers stay those of
        // DemoIdentity; radio= lines of a non-link file are read but not used.
        return MakeSimUsbDevice(identity, std::make_shared<VirtualBox>(identity, DemoLayout()));
    }
    return MakeSimUsbDevice(identity, DemoBoxWithSerial(identity, identity.serialNumbers[0]));
}

}  // namespace

SimUsbDirectory::SimUsbDirectory(SimUsbDriver& driver, std::string directory)
    : driver_(driver), directory_(std::move(directory)) {
    Refresh();
}

SimUsbDirectory::~SimUsbDirectory() { StopWatching(); }

void SimUsbDirectory::Refresh() {
    // The watch thread and callers through the driver may both refresh; the lock keeps the two
    // passes of one refresh together.
    std::lock_guard lock(refreshMutex_);
    const std::set<std::string> names = FileNamesIn(directory_);
    // First pass: unplug the device of each file that is gone. The driver keeps the device's slot,
    // so a file that comes back gets a new index.
    for (auto it = plugged_.begin(); it != plugged_.end();) {
        if (names.count(it->first) != 0) {
            ++it;
            continue;
        }
        driver_.Unplug(it->second);
        it = plugged_.erase(it);
    }
    // The set comes sorted, so new files are plugged in name order. A file already plugged is not
    // read again, even if its contents change.
    for (const std::string& name : names) {
        if (plugged_.count(name) != 0) continue;
        // A file refused once is read again only when it was replaced or written.
        const std::string path = directory_ + "/" + name;
        const FileStamp stamp = StampOfFile(path);
        if (auto it = refused_.find(name); it != refused_.end() && it->second == stamp) continue;
        DeviceFile file;
        if (!ReadDeviceFile(path, file)) {
            // The stamp lets the next refresh skip this file until it is replaced or written.
            refused_[name] = stamp;
            continue;
        }
        refused_.erase(name);
        plugged_[name] = driver_.AddDevice(DeviceOf(std::move(file)));
    }
}

void SimUsbDirectory::StartWatching() {
    std::lock_guard lock(watchMutex_);
    // A second start while watching does nothing.
    if (watch_) return;
    // The callback captures this; StopWatching, which the destructor runs, releases the watch
    // while the object's members still exist.
    watch_ = DirectoryWatch::Start(directory_, [this] { Refresh(); });
    // What changed before the watch began counts as well.
    if (watch_) Refresh();
}

void SimUsbDirectory::StopWatching() {
    std::lock_guard lock(watchMutex_);
    watch_.reset();
}

}  // namespace kxsim
