// The two text conversions of the USB listing.
#include <cstring>

#include "kxlib/KxUsbDiscovery.h"

namespace {

constexpr uint32_t kDescriptorBufferSize = 255;  // the longest descriptor a read can return

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

void UsbStringToText(const uint8_t* descriptor, char* target, uint32_t size) {
    if (target == nullptr || size == 0) {
        return;
    }
    // (length - 2) / 2 rounded down, as a byte: a length below 2 gives 255.
    const int length = descriptor[0];
    const auto count = static_cast<uint8_t>(length >= 2 ? (length - 2) / 2 : 255);
    const bool fits = count > 0 && count + 1u <= size && 2u + 2u * count <= kDescriptorBufferSize;
    if (!fits) {
        target[0] = '\0';
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        target[i] = static_cast<char>(descriptor[2 + 2 * i]);
    }
    target[count] = '\0';
}

uint32_t HexTextToNumber(const char* text) {
    if (text == nullptr || std::strlen(text) >= 10) {
        return 0;
    }
    uint64_t value = 0;  // nine digits at most, so no overflow
    for (const char* c = text; HexDigitValue(*c) >= 0; ++c) {
        value = value * 16 + static_cast<uint64_t>(HexDigitValue(*c));
    }
    return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}
