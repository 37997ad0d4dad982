// kxload udev-rule: the udev rules file that opens the boxes this machine
// shows on USB to the user at the seat.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "kxlib/KxLib.h"
#include "tools/kxload/Commands.h"
#include "tools/kxload/Device.h"
#include "tools/kxload/UdevRules.h"
#include "tools/kxload/output/Report.h"
#include "tools/kxload/output/Text.h"

namespace kxload {

namespace {

// One rule a vendor:product id, with the boxes it opens; a box reached by
// radio goes with its VU Vede Vazi.
struct Rule {
    // Devices with the same ids share one rule.
    UsbIds ids;
    std::vector<std::string> boxes;
};

// Walks the listed USB devices and groups their labels by vendor:product id, keeping the order in
// which each id first appears.
std::vector<Rule> RulesForListedBoxes() {
    std::vector<Rule> rules;
    for (uint32_t index = 0; index < GetKxUsbDeviceCount(); ++index) {
        KxDeviceHandle handle = GetKxUsbDeviceHandle(index);
        UsbIds ids;
        // Devices of type KX_TAVO_IF_OVER_RF get no rule of their own, and a device whose ids
        // cannot be read is left out.
        if (GetKxDeviceTyp(handle) == KX_TAVO_IF_OVER_RF || GetKxUsbDeviceIds(handle, &ids.vendor, &ids.product) != 0) {
            continue;
        }
        const DeviceIdentity identity = ReadDeviceIdentity(handle);
        // A box shows as its name and serial number, separated by a blank.
        const std::string box = Shown(identity.name) + " " + Shown(identity.serial);
        auto same = [&ids](const Rule& rule) { return rule.ids == ids; };
        if (auto it = std::find_if(rules.begin(), rules.end(), same); it != rules.end()) {
            it->boxes.push_back(box);
        } else {
            rules.push_back({ids, {box}});
        }
    }
    return rules;
}

void PrintHeader() {
    std::printf(
        "# udev rules for the Tavo boxes on USB: the user logged in at the seat may\n"
        "# open them.  Written by kxload udev-rule for the boxes it found.  Put it in\n"
        "# place as root with\n"
        "#   kxload udev-rule > %s\n"
        "#   udevadm control --reload\n"
        "# and plug the boxes in again.\n",
        kBoxRulesFile);
}

// Devices this user may not open cannot be asked whether they are boxes:
// their rules stay commented out.
void PrintRefused(const std::vector<UsbIds>& refused) {
    // Without refused devices nothing is printed, not even the heading.
    if (refused.empty()) return;
    std::printf(
        "\n# Devices this user may not open, so whether they are boxes is not known:\n"
        "# run kxload udev-rule as root, or take the \"# \" from the line of a box.\n");
    // Each refused device's rule is printed after "# ", so udev ignores it until that prefix is
    // taken off.
    for (const UsbIds& ids : refused) std::printf("# %s\n", UdevRuleLine(ids).c_str());
}

int WriteUdevRules(const Options&, Report& report) {
    Library library;
    // Finding no device is not fatal here: devices this user may not open can still be named
    // below. Any other listing failure exits with kNoDeviceStatus.
    if (const uint32_t listed = ListUsbDevices(report); listed != 0 && listed != KXLIB_ERR_DEVICE_NOT_FOUND) {
        return report.LibraryFailure("InitKxUsbDeviceList", listed, kNoDeviceStatus);
    }
    const std::vector<Rule> rules = RulesForListedBoxes();
    const std::vector<UsbIds> refused = RefusedUsbIds();
    // The command fails only when there are neither rules nor refused devices; with either, a file
    // is printed.
    if (rules.empty() && refused.empty()) return report.Failure("no box found on USB", kNoDeviceStatus);
    PrintHeader();
    for (const Rule& rule : rules) {
        std::string boxes;
        // Boxes sharing an id are joined with ", " on one comment line above their rule.
        for (const std::string& box : rule.boxes) boxes += (boxes.empty() ? "" : ", ") + box;
        std::printf("\n# %s\n%s\n", boxes.c_str(), UdevRuleLine(rule.ids).c_str());
    }
    PrintRefused(refused);
    return kSuccessStatus;
}

}  // namespace

const Command kUdevRuleCommand = {
    "udev-rule",
    0,
    {},
    "the udev rules file that opens the boxes on USB to the user at the seat",
    "Lists the USB devices and prints a udev rules file with one rule for the\n"
    "vendor:product id of each box found (a Tavo Interface reached by radio\n"
    "goes with its VU Vede Vazi).  Run as root, it finds every box; a device\n"
    "this user may not open gets a commented-out rule, since it cannot be asked\n"
    "whether it is a box.  Exits 3 when there is no box and no such device.",
    "kxload udev-rule\n"
    "kxload udev-rule > /etc/udev/rules.d/61-kxloader-boxes.rules",
    WriteUdevRules,
};

}  // namespace kxload
