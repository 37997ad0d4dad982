// GetKxSerialNr: the box's first serial number, asked again.
#include <array>

#include "kxlib/KxCommandLink.h"

namespace {

constexpr uint8_t kDeviceInformationSubCommand = 0x02;
constexpr uint8_t kDeviceInformationMarker = KxReplyMarker(kDeviceInformationSubCommand);  // FD

}  // namespace

uint32_t GetKxSerialNr(KxDeviceHandle handle) {
    KxBoxUse box;
    const uint32_t result = box.Take(handle);
    if (result != 0) {
        return result;
    }
    KxDeviceSlot& slot = *handle;
    KxCommandForm form{};
    const uint32_t refused = SelectKxCommandForm(slot, kKxDeviceInformationTypes, form);
    // A box on a COM port other than a Tavo Interface has no serial number to tell.
    if (refused != 0 && slot.linkKind == KX_LINK_COM) {
        return 0;
    }
    if (refused != 0) {
        return refused;
    }
    const std::array<uint8_t, 2> frame{0xF0, kDeviceInformationSubCommand};
    std::array<uint8_t, 14> reply{};
    if (KxBoxExchange(slot, form, {frame, 0, 0xF0, kDeviceInformationSubCommand, 0}, reply) != 0 ||
        reply[0] != kDeviceInformationMarker) {
        return 0;
    }
    return static_cast<uint32_t>(reply[1]) | static_cast<uint32_t>(reply[2]) << 8 |
           static_cast<uint32_t>(reply[3]) << 16 | static_cast<uint32_t>(reply[4]) << 24;
}
