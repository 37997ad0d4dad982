// udev rules that open the boxes on USB to the user at the seat, and what
// kxload tells a user who may not open a box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kxload {

class Report;

// Where the rules for the boxes of a machine belong.
constexpr const char* kBoxRulesFile = "/etc/udev/rules.d/61-kxloader-boxes.rules";

struct UsbIds {
    uint16_t vendor = 0;
    uint16_t product = 0;
    bool operator==(const UsbIds&) const = default;
};

// The rule for one vendor:product id, as packaging/60-kxloader.rules writes
// them.
std::string UdevRuleLine(UsbIds ids);
// "vvvv:pppp".
std::string IdsText(UsbIds ids);

// The ids of the devices the last listing was refused, each once.
std::vector<UsbIds> RefusedUsbIds();

// After a listing that was refused devices: a warning with their ids, and on
// standard error the rule that opens each to the user at the seat.
void TellRefusedDevices(Report& report);

}  // namespace kxload
