// The three forms of the memory-layout reply on the serial and direct links,
// chosen by the box's firmware.  Internal.
#pragma once

#include <cstdint>

enum class KxLayoutVariant : uint8_t {
    Plain = 0,        // F0 10: 30 layout bytes, no marker, no status
    MarkerFirst = 1,  // F0 10: EF, status, 30 layout bytes
    MarkerLast = 2,   // F0 11: 30 layout bytes, EE, status
};

// Variant 1 for the 18 versions 0.40.0.3 .. 0.48.0.3 and 1.40.0.3 .. 1.48.0.3;
// otherwise variant 2 from version 1.40 on; otherwise variant 0.
KxLayoutVariant ChooseKxLayoutVariant(uint32_t firmwareVersion);
