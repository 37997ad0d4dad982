/*
 * Carries out one command on a box, in the form that the box's link and device type need.
 * SelectKxCommandForm chooses a serial frame, a direct vendor request or a vendor request
 * forwarded by radio. KxBoxExchange then runs KxSerialExchange (a write, then a read) or
 * KxVendorIn. The radio helpers pack the slot's sub-channel and a sub-command into the request
 * value, then use the same vendor requests on the slot's usbHandle. Each reply buffer is zeroed
 * before its transfer.
 */
#include "kxlib/KxCommandLink.h"

#include <algorithm>

#include "kxlib/KxSerialLink.h"
#include "kxlib/KxUsbLink.h"

namespace {

// A device type of 0 never matches, because 0 marks the unused entries; otherwise a slot with type
// 0 would match the zero padding in a list such as {KX_TAVO_IF_USB, 0, 0, 0}.
template <size_t N>
bool Serves(const std::array<uint32_t, N>& types, uint32_t deviceType) {
    return deviceType != 0 && std::find(types.begin(), types.end(), deviceType) != types.end();
}

// Used only to pick which refusal a COM port gives to a type outside the serial list.
bool IsOlderOrLimController(uint32_t deviceType) {
    return deviceType == KX_LUMIC_IF || deviceType == KX_LUMIC_IF_SLAVE ||
           deviceType == KX_TAVO_IF_LIM;
}

}  // namespace

uint32_t SelectKxCommandForm(const KxDeviceSlot& slot, const KxServedTypes& served,
                             KxCommandForm& form) {
    switch (slot.linkKind) {
    case KX_LINK_COM:
        if (Serves(served.serial, slot.deviceType)) {
            form = KxCommandForm::Serial;
            return 0;
        }
        return IsOlderOrLimController(slot.deviceType) ? KXLIB_ERR_IF_FUNCTION_NOT_SUPPORT
                                                       : KXLIB_ERR_DEVICE_NOT_SUPPORTET;
    case KX_LINK_USB:
        // USB support is checked before the type lookup, so an uninitialised USB layer is reported
        // even for a type that no list serves.
        if (KxState().usbAvailable != 1) {
            return KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED;
        }
        // The direct list is searched before the radio list, so a type found in both goes direct;
        // kKxDeviceInformationTypes relies on this by listing the radio types only as direct.
        if (Serves(served.direct, slot.deviceType)) {
            form = KxCommandForm::DirectUsb;
            return 0;
        }
        if (Serves(served.rf, slot.deviceType)) {
            form = KxCommandForm::Rf;
            return 0;
        }
        return KXLIB_ERR_DEVICE_NOT_SUPPORTET;
    // Any other link kind lands here, including the 0 that CloseKxDevice leaves in a closed slot.
    default:
        return KXLIB_ERR_WRONG_PORT;
    }
}

uint32_t KxSerialExchange(KxDeviceSlot& slot, std::span<const uint8_t> frame,
                          std::span<uint8_t> reply, uint32_t timeoutMs) {
    // Clearing first means that a failed write leaves the reply all zeros rather than bytes from
    // an earlier use of the buffer.
    std::fill(reply.begin(), reply.end(), 0);
    const uint32_t result =
        KxComWrite(&slot, static_cast<uint32_t>(frame.size()), frame.data());
    // When the write fails, no read is attempted and the write's error is the result.
    if (result != 0) {
        return result;
    }
    return KxComRead(&slot, static_cast<uint32_t>(reply.size()), reply.data(), timeoutMs);
}

uint32_t KxBoxExchange(KxDeviceSlot& slot, KxCommandForm form, const KxBoxCommand& command,
                       std::span<uint8_t> reply) {
    if (form == KxCommandForm::Serial) {
        return KxSerialExchange(slot, command.frame, reply, command.serialTimeoutMs);
    }
    return KxVendorIn(slot, command.request, command.value, command.index, reply);
}

uint32_t KxBoxStatusExchange(KxDeviceSlot& slot, KxCommandForm form, const KxBoxCommand& command,
                             KxStatusColumn column) {
    std::array<uint8_t, 1> status{};
    // The one-byte array makes the exchange ask for exactly one reply byte; MapKxStatus runs only
    // when the exchange succeeded.
    const uint32_t result = KxBoxExchange(slot, form, command, status);
    return result != 0 ? result : MapKxStatus(column, status[0]);
}

uint32_t KxVendorIn(KxDeviceSlot& slot, uint8_t request, uint16_t value, uint16_t index,
                    std::span<uint8_t> reply) {
    std::fill(reply.begin(), reply.end(), 0);
    const KxVendorRequest record = MakeKxVendorRequest(request, value, index);
    uint32_t bytesReturned = 0;
    const uint32_t result = KxUsbIoctl(slot.usbHandle, nullptr, KX_IOCTL_VENDOR_IN, record.data(),
                                       static_cast<uint32_t>(record.size()), reply.data(),
                                       static_cast<uint32_t>(reply.size()), &bytesReturned);
    // A driver error is returned at once, and so is a full reply. For example, a 4-byte reply that
    // got only 3 bytes falls through to the clearing below.
    if (result != 0 || bytesReturned >= reply.size()) {
        return result;
    }
    // Every reply has a fixed length: a shorter one is no answer, and what
    // it did deliver is not passed on as if the rest were zeros.
    std::fill(reply.begin(), reply.end(), 0);
    return KXLIB_ERR_ERROR_SHORT_TRANSFER;
}

uint32_t KxVendorOut(KxDeviceSlot& slot, uint8_t request, uint16_t value, uint16_t index,
                     std::span<const uint8_t> data) {
    const KxVendorRequest record = MakeKxVendorRequest(request, value, index);
    uint32_t bytesReturned = static_cast<uint32_t>(data.size());
    // The driver reads the data stage; it never writes to it.
    return KxUsbIoctl(slot.usbHandle, nullptr, KX_IOCTL_VENDOR_OUT, record.data(),
                      static_cast<uint32_t>(record.size()), const_cast<uint8_t*>(data.data()),
                      static_cast<uint32_t>(data.size()), &bytesReturned);
}

uint16_t KxRfValue(const KxDeviceSlot& slot, uint8_t subCommand) {
    // Only the low byte of the sub-channel is kept. For example, sub-channel 0x0105 with
    // sub-command 0x20 gives 0x0520.
    return static_cast<uint16_t>(((slot.rfSubChannel & 0xFF) << 8) | subCommand);
}

uint32_t KxRfRequest(KxDeviceSlot& slot, uint8_t request, uint8_t subCommand, uint16_t index,
                     std::span<uint8_t> reply) {
    return KxVendorIn(slot, request, KxRfValue(slot, subCommand), index, reply);
}

uint32_t KxRfSend(KxDeviceSlot& slot, uint8_t subCommand, uint16_t index, const KxRfPacket& data) {
    // The request code is always KX_RF_REQ_SEND; the 34-byte packet goes as the data stage.
    return KxVendorOut(slot, KX_RF_REQ_SEND, KxRfValue(slot, subCommand), index, data);
}
