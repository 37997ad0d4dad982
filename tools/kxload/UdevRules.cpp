/*
 * Builds the udev rule line and the "vvvv:pppp" label for a USB id pair, and reports refused
 * devices after a listing. The refused count and ids come from the library's last listing.
 * RefusedUsbIds keeps each distinct pair once. TellRefusedDevices turns them into one warning and
 * notes with the rule for each pair.
 */
#include "tools/kxload/UdevRules.h"

#include <algorithm>
#include <cstdio>

#include "kxlib/KxLib.h"
#include "tools/kxload/output/Report.h"

namespace kxload {

std::string UdevRuleLine(UsbIds ids) {
    char line[128];
    // Ids are written as four lower-case hex digits, e.g. vendor 0x1A2B as "1a2b".
    std::snprintf(line, sizeof line,
                  "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"%04x\", ATTR{idProduct}==\"%04x\", TAG+=\"uaccess\"",
                  ids.vendor, ids.product);
    return line;
}

std::string IdsText(UsbIds ids) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", ids.vendor, ids.product);
    return text;
}

std::vector<UsbIds> RefusedUsbIds() {
    std::vector<UsbIds> refused;
    // The count is asked for again on each pass through the loop.
    for (uint32_t index = 0; index < GetKxUsbRefusedCount(); ++index) {
        UsbIds ids;
        // Failed lookups are skipped, and a repeated pair is kept only at its first place.
        if (GetKxUsbRefusedIds(index, &ids.vendor, &ids.product) == 0 &&
            std::find(refused.begin(), refused.end(), ids) == refused.end()) {
            refused.push_back(ids);
        }
    }
    return refused;
}

// Without the user's access a device cannot be asked whether it is a box,
// so it is named as one that may be.
void TellRefusedDevices(Report& report) {
    // This raw count includes repeated and unreadable entries, so two refused devices with the
    // same ids give "2 USB device(s)" but one id.
    const uint32_t count = GetKxUsbRefusedCount();
    if (count == 0) return;
    const std::vector<UsbIds> refused = RefusedUsbIds();
    std::string ids;
    // A space comes before the first id and ", " before each later one, giving ": 1a2b:3c4d,
    // 5e6f:7a8b".
    for (const UsbIds& id : refused) ids += (ids.empty() ? " " : ", ") + IdsText(id);
    report.Warning(std::to_string(count) + " USB device(s) found that this user may not open, which may be boxes" +
                   (ids.empty() ? "" : ":" + ids));
    report.Note("to let the user at the seat open the boxes among them, as root: kxload udev-rule > " +
                std::string(kBoxRulesFile));
    for (const UsbIds& id : refused) report.Note("the udev rule for " + IdsText(id) + ": " + UdevRuleLine(id));
}

}  // namespace kxload
