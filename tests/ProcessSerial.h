// Serial numbers of this test process.  A USB box's device lock is named after
// its serial number and holds for the whole machine, so test processes that
// run side by side must never simulate boxes with the same number.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace usbtest {

inline uint32_t ProcessSerial(uint32_t n = 0) {
    return (0x80000000u | static_cast<uint32_t>(getpid()) << 8) + n;
}

// As the library writes it: eight hexadecimal digits.
inline std::string SerialText(uint32_t serial) {
    char text[16];
    std::snprintf(text, sizeof text, "%8.8X", serial);
    return text;
}

}  // namespace usbtest
