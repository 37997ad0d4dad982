// GetKxMemoryLayout: the ten block addresses of the box.
#include "kxlib/KxMemoryLayout.h"

#include <algorithm>
#include <array>
#include <span>

#include "kxlib/KxCommandLink.h"
#include "kxlib/KxRfReply.h"
#include "kxlib/KxUsbLink.h"

namespace {

// Where the layout, the marker and the status lie in the reply of each variant.
struct KxLayoutForm {
    uint8_t subCommand;
    uint32_t replySize;
    uint32_t layoutOffset;
    bool hasMarker;
    uint32_t markerOffset;
    uint32_t statusOffset;
};

constexpr KxLayoutForm kLayoutForms[] = {
    // sub  reply  layout  marker  at  status at
    {0x10, 30,    0,      false,  0,  0},   // variant 0
    {0x10, 32,    2,      true,   0,  1},   // variant 1: EF, status, layout
    {0x11, 32,    0,      true,   30, 31},  // variant 2: layout, EE, status
};

constexpr uint8_t kRfLayoutSubCommand = 0x10;
constexpr uint32_t kRfLayoutReplySize = 35;  // EF, rfStatus, ifStatus, layout, 2 bytes
constexpr uint32_t kRfLayoutOffset = 3;

// The status byte of variants 1 and 2.
constexpr KxStatusCode kLayoutStatus[] = {
    {0x00, 0},
    {0xD7, KXLIB_ERR_RF_NO_CONNECTION_C},
    {0xD9, KXLIB_ERR_RF_TIMEOUT_1},
};

using KxLayoutReply = std::array<uint8_t, 35>;  // room for the longest reply

const KxLayoutForm& FormOf(const KxDeviceSlot& slot) {
    return kLayoutForms[static_cast<uint8_t>(ChooseKxLayoutVariant(slot.firmwareVersion))];
}

uint32_t EvaluateReply(const KxLayoutForm& form, std::span<const uint8_t> reply) {
    if (!form.hasMarker) {
        return 0;
    }
    if (reply[form.markerOffset] != KxReplyMarker(form.subCommand)) {
        return KXLIB_ERR_WRONG_RETURN_VALUE;
    }
    return LookupKxStatus(kLayoutStatus, reply[form.statusOffset]);
}

// Copies exactly the 30 layout bytes into the caller's buffer, only on success.
uint32_t Deliver(uint32_t result, std::span<const uint8_t> reply, uint32_t layoutOffset,
                 uint8_t* buffer) {
    if (result == 0) {
        std::copy_n(reply.begin() + layoutOffset, KX_MEMORY_LAYOUT_SIZE, buffer);
    }
    return result;
}

}  // namespace

KxLayoutVariant ChooseKxLayoutVariant(uint32_t firmwareVersion) {
    const uint32_t major = firmwareVersion >> 24;
    const uint32_t minor = (firmwareVersion >> 16) & 0xFF;
    const uint32_t build = firmwareVersion & 0xFFFF;  // third byte 0, fourth 3
    if (major <= 1 && minor >= 0x28 && minor <= 0x30 && build == 0x0003) {
        return KxLayoutVariant::MarkerFirst;
    }
    if ((firmwareVersion >> 16) >= 0x0128) {
        return KxLayoutVariant::MarkerLast;
    }
    return KxLayoutVariant::Plain;
}

uint32_t GetKxMemoryLayout(KxDeviceHandle handle, uint8_t* buffer, uint32_t bufferSize) {
    auto ownChecks = [&]() -> uint32_t {
        if (buffer == nullptr) {
            return KXLIB_ERR_INVALID_PARAM;
        }
        if (bufferSize < KX_MEMORY_LAYOUT_SIZE) {
            return KXLIB_ERR_IF_BUFFER_TOO_SMALL;
        }
        return 0;
    };
    auto own = [&](KxDeviceSlot& slot, KxCommandForm link) {
        const KxLayoutForm& form = FormOf(slot);
        KxLayoutReply reply{};
        const std::span<uint8_t> used(reply.data(), form.replySize);
        const std::array<uint8_t, 2> frame{0xF0, form.subCommand};
        uint32_t result = KxBoxExchange(slot, link, {frame, 0, 0xF0, form.subCommand, 0}, used);
        if (result == 0) {
            result = EvaluateReply(form, used);
        }
        return Deliver(result, used, form.layoutOffset, buffer);
    };
    auto rf = [&](KxDeviceSlot& slot) {
        KxLayoutReply reply{};
        const std::span<uint8_t> used(reply.data(), kRfLayoutReplySize);
        const uint32_t result = KxRfExchange(slot, KX_RF_REQ_MID, kRfLayoutSubCommand, 0, used,
                                             KxRfReplyKind::MemoryLayout);
        return Deliver(result, used, kRfLayoutOffset, buffer);
    };
    return RunKxCommand(handle, kKxMemoryLayoutTypes, ownChecks, own, rf);
}
