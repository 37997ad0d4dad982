/*
 * Translates the box's memory layout, ten 24-bit addresses read from the library, into what the
 * loader uses. Areas are numbered 0 to 4 and have names, a JSON form, and the three program blocks
 * for the fit. ReadBoxLayout fills a BoxLayout from the library's little-endian bytes; the other
 * functions only read it.
 */
#include "tools/kxload/BoxLayout.h"

#include <string>

namespace kxload {

namespace {

const char* const kAreaWords[kLayoutAreaCount] = {"flash1", "flash2", "ram", "intRam1", "intRam2"};

}  // namespace

// An area outside 0..4 gives an empty word instead of reading past the table.
const char* LayoutAreaWord(uint32_t area) { return area < kLayoutAreaCount ? kAreaWords[area] : ""; }

MemoryBlockAddresses BoxLayout::Blocks() const {
    // Only the first three areas, Flash 1, Flash 2 and RAM, are program blocks; the internal RAMs
    // are left out.
    return {Start(0), End(0), Start(1), End(1), Start(2), End(2)};
}

JsonObject BoxLayout::Json() const {
    JsonObject object;
    for (uint32_t area = 0; area < kLayoutAreaCount; ++area) {
        object.Number(std::string(kAreaWords[area]) + "Start", Start(area));
        object.Number(std::string(kAreaWords[area]) + "End", End(area));
    }
    return object;
}

uint32_t ReadBoxLayout(KxDeviceHandle handle, BoxLayout& layout) {
    uint8_t bytes[KX_MEMORY_LAYOUT_SIZE] = {};
    const uint32_t result = GetKxMemoryLayout(handle, bytes, sizeof bytes);
    // On failure `layout` is left untouched and the library's code is returned.
    if (result != 0) return result;
    for (size_t i = 0; i < layout.addresses.size(); ++i) {
        // Three bytes per address, lowest byte first: 00 00 05 gives 0x050000.
        layout.addresses[i] = bytes[3 * i] | bytes[3 * i + 1] << 8 | bytes[3 * i + 2] << 16;
    }
    return 0;
}

}  // namespace kxload
