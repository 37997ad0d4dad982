// The vendor:product ids of the USB devices the library lists: the built-in
// table, the lines of /etc/kxlib/usb-ids and the environment variable
// KXLIB_USB_IDS.  Internal.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct KxUsbId {
    uint16_t vendor;
    uint16_t product;
    bool operator==(const KxUsbId&) const = default;
};

// The file an administrator adds ids to: one "vvvv:pppp" a line, "#" begins a comment.
constexpr const char* kKxUsbIdsFile = "/etc/kxlib/usb-ids";
// The variable a user adds ids with: "vvvv:pppp" items separated by commas.
constexpr const char* kKxUsbIdsVariable = "KXLIB_USB_IDS";

// The ids built into the library.
std::vector<KxUsbId> KxBuiltInUsbIds();

// Appends the ids of `text`: hexadecimal "vvvv:pppp" items separated by commas,
// blanks or line ends; "#" comments out the rest of its line.  Items of
// another form are skipped.
void KxAddUsbIds(std::string_view text, std::vector<KxUsbId>& ids);

// The whole table: built in, then the file, then the variable.
std::vector<KxUsbId> KxUsbIdTable();
