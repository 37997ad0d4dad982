// The device names of the box family in USB string descriptor 5.
#include "kxlib/KxUsbNames.h"

#include <cstring>

#include "kxlib/KxLib.h"

namespace {

struct DeviceNameType {
    const char* name;
    uint32_t type;
};

// Exact and case-sensitive; one Tavo Interface names itself with a trailing
// blank and a hyphen.
constexpr DeviceNameType kDeviceNames[] = {
    {"Tavo Interface", KX_TAVO_IF_USB},
    {"Tavo-Interface ", KX_TAVO_IF_USB},
    {"Tavo I/O-Extension", KX_TAVO_IO_EXTENSION},
    {"Tavo VU Vede Vazi", KX_TAVO_RF_DATA_LINK},
};

}  // namespace

uint32_t KxDeviceTypeOfName(const char* name) {
    for (const DeviceNameType& entry : kDeviceNames) {
        if (std::strcmp(name, entry.name) == 0) return entry.type;
    }
    return 0;
}

uint32_t KxDeviceTypeOfNameDescriptor(const uint8_t* descriptor) {
    char name[kKxUsbDeviceNameSize] = {};
    UsbStringToText(descriptor, name, sizeof name);
    return KxDeviceTypeOfName(name);
}
