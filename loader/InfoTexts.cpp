/*
 * Turns values from the library and the box into display texts. Device types are looked up in a
 * label table, with a fallback text for types that are not in it.
 */
#include "loader/InfoTexts.h"

#include "loader/FormatText.h"
#include "loader/LoaderTexts.h"

std::string VersionLineText(uint32_t libraryVersion) {
    // The first two parts are fixed; the last two come from bits 8 to 15 and bits 0 to 7 of the
    // library version.
    return FormatText(texts::VersionLineFormat, 0, 2, static_cast<int>((libraryVersion >> 8) & 0xFF),
                      static_cast<int>(libraryVersion & 0xFF));
}

std::string DeviceTypeText(uint32_t type) {
    for (const texts::DeviceTypeLabel& entry : texts::DeviceTypeLabels) {
        if (entry.type == type) return entry.label;
    }
    return texts::UnknownDeviceType;
}

std::string SerialNumberText(bool valid, uint32_t serialNumber) {
    return valid ? FormatText(texts::SerialNumberFormat, serialNumber) : std::string(texts::NoSerialNumber);
}

std::string FirmwareText(const FirmwareVersion& v) {
    if (v.a == 0 && v.b == 0) return texts::NoFirmware;
    // b and d always at least two digits, c always two.
    const char* format = v.b < 10 ? (v.d < 10 ? "%d.0%d.%02d.0%d" : "%d.0%d.%02d.%2d")
                                  : (v.d < 10 ? "%d.%2d.%02d.0%d" : "%d.%2d.%02d.%2d");
    return FormatText(format, v.a, v.b, v.c, v.d);
}
