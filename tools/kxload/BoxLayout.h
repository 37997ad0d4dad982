// The box's memory layout as the library reports it: ten 24-bit addresses,
// start and end (inclusive) of Flash 1, Flash 2, RAM and the two internal RAMs.
#pragma once

#include <array>
#include <cstdint>

#include "image/HexImage.h"
#include "kxlib/KxLib.h"
#include "tools/kxload/output/Json.h"

namespace kxload {

struct BoxLayout {
    std::array<uint32_t, 10> addresses{};

    uint32_t Start(uint32_t area) const { return addresses[2 * area]; }
    uint32_t End(uint32_t area) const { return addresses[2 * area + 1]; }
    // The three program blocks, for the fit.
    MemoryBlockAddresses Blocks() const;
    // {"flash1Start": ..., "intRam2End": ...}
    JsonObject Json() const;
};

constexpr uint32_t kLayoutAreaCount = 5;
// "flash1", "flash2", "ram", "intRam1", "intRam2"
const char* LayoutAreaWord(uint32_t area);

// GetKxMemoryLayout into layout: 0, or the library's code.
uint32_t ReadBoxLayout(KxDeviceHandle handle, BoxLayout& layout);

}  // namespace kxload
