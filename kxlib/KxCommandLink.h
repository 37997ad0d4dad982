// How a command of the box reaches it: the common prologue, the choice of the
// command form from the slot's link and device type, and the one exchange of
// each form (serial frame, direct vendor request, vendor request forwarded by
// a VU Vede Vazi).  Callers hold the box (KxBoxUse).  Internal.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "kxlib/KxBoxLock.h"
#include "kxlib/KxLibState.h"
#include "kxlib/KxStatusTables.h"

enum class KxCommandForm { Serial, DirectUsb, Rf };

// Device types a command serves on each link (0 marks an unused entry).
struct KxServedTypes {
    std::array<uint32_t, 2> serial;
    std::array<uint32_t, 4> direct;
    std::array<uint32_t, 2> rf;
};

// Start, stop, program name and the memory commands.
inline constexpr KxServedTypes kKxProgramCommandTypes{
    {KX_TAVO_IF_COM, 0}, {KX_TAVO_IF_USB, 0, 0, 0}, {KX_TAVO_IF_OVER_RF, KX_TAVO_RF_DATA_LINK}};
inline constexpr KxServedTypes kKxMemoryLayoutTypes{
    {KX_TAVO_IF_LIM, KX_TAVO_IF_COM}, {KX_TAVO_IF_USB, 0, 0, 0}, {KX_TAVO_IF_OVER_RF, KX_TAVO_RF_DATA_LINK}};
inline constexpr KxServedTypes kKxProgramStateTypes{
    {KX_TAVO_IF_LIM, KX_TAVO_IF_COM},
    {KX_TAVO_IF_USB, KX_TAVO_IO_EXTENSION, 0, 0},
    {KX_TAVO_IF_OVER_RF, KX_TAVO_RF_DATA_LINK}};
// The device information goes to the device's own control handle, never by radio.
inline constexpr KxServedTypes kKxDeviceInformationTypes{
    {KX_TAVO_IF_LIM, KX_TAVO_IF_COM},
    {KX_TAVO_IF_USB, KX_TAVO_IF_OVER_RF, KX_TAVO_IO_EXTENSION, KX_TAVO_RF_DATA_LINK},
    {0, 0}};

// The form in which the command reaches the slot's box, or why it cannot:
// KXLIB_ERR_WRONG_PORT, KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED,
// KXLIB_ERR_DEVICE_NOT_SUPPORTET, or KXLIB_ERR_IF_FUNCTION_NOT_SUPPORT for the
// older controllers and the LIM mode on a COM port.
uint32_t SelectKxCommandForm(const KxDeviceSlot& slot, const KxServedTypes& served,
                             KxCommandForm& form);

// Sends a command in the form that the slot's link and type need.  `own`
// (a callable taking the slot and the form) serves the serial and the direct
// link, whose replies have the same layout; `rf` (taking the slot) the radio.
template <typename Own, typename Rf>
uint32_t DispatchKxCommand(KxDeviceSlot& slot, const KxServedTypes& served, Own&& own, Rf&& rf) {
    KxCommandForm form{};
    const uint32_t refused = SelectKxCommandForm(slot, served, form);
    if (refused != 0) {
        return refused;
    }
    return form == KxCommandForm::Rf ? rf(slot) : own(slot, form);
}

// A public command from start to end: the common prologue (the handle must be
// valid and the library initialised), its box for the whole run, the
// command's own checks (a callable answering 0 to go on), then the command in
// its form.  The library lock is held only while the box is taken and given
// back, so commands to other boxes run meanwhile.
template <typename OwnChecks, typename Own, typename Rf>
uint32_t RunKxCommand(KxDeviceHandle handle, const KxServedTypes& served, OwnChecks&& ownChecks,
                      Own&& own, Rf&& rf) {
    KxBoxUse box;
    uint32_t result = box.Take(handle);
    if (result == 0) {
        result = ownChecks();
    }
    if (result != 0) {
        return result;
    }
    return DispatchKxCommand(*handle, served, own, rf);
}

// A command of the box on its own link: the serial frame, or the direct
// vendor request; both are answered by the same reply.
struct KxBoxCommand {
    std::span<const uint8_t> frame;
    uint32_t serialTimeoutMs;
    uint8_t request;
    uint16_t value;
    uint16_t index;
};

// One exchange of a command on the serial or the direct link; the reply is
// cleared first.
uint32_t KxBoxExchange(KxDeviceSlot& slot, KxCommandForm form, const KxBoxCommand& command,
                       std::span<uint8_t> reply);

// A command whose reply is one status byte: the exchange, then the byte
// mapped with the command's column of the status table.
uint32_t KxBoxStatusExchange(KxDeviceSlot& slot, KxCommandForm form, const KxBoxCommand& command,
                             KxStatusColumn column);

// One serial exchange: the frame written, then reply.size() bytes read with
// the given time-out (0: one attempt).  The reply is cleared first.
uint32_t KxSerialExchange(KxDeviceSlot& slot, std::span<const uint8_t> frame,
                          std::span<uint8_t> reply, uint32_t timeoutMs);

// One vendor request with data from the device on the slot's control handle;
// the reply is cleared first.  0, the driver's error value, or
// KXLIB_ERR_ERROR_SHORT_TRANSFER when fewer bytes than reply.size() came (the
// reply is then all zeros).
uint32_t KxVendorIn(KxDeviceSlot& slot, uint8_t request, uint16_t value, uint16_t index,
                    std::span<uint8_t> reply);

// One vendor request with data to the device on the slot's control handle.
uint32_t KxVendorOut(KxDeviceSlot& slot, uint8_t request, uint16_t value, uint16_t index,
                     std::span<const uint8_t> data);

// The request value of a command forwarded by radio: sub-channel in the high
// byte, sub-command in the low byte.
uint16_t KxRfValue(const KxDeviceSlot& slot, uint8_t subCommand);

// Data of a radio send request (KX_RF_REQ_SEND).
using KxRfPacket = std::array<uint8_t, 34>;

// A radio request with its answer (request code KX_RF_REQ_SHORT, _LONG or _MID
// by the answer's length).
uint32_t KxRfRequest(KxDeviceSlot& slot, uint8_t request, uint8_t subCommand, uint16_t index,
                     std::span<uint8_t> reply);

// A radio send request carrying 34 bytes.
uint32_t KxRfSend(KxDeviceSlot& slot, uint8_t subCommand, uint16_t index, const KxRfPacket& data);

// The marker that opens the reply to sub-command s: ~s.
constexpr uint8_t KxReplyMarker(uint8_t subCommand) {
    return static_cast<uint8_t>(~subCommand);
}

// Program numbers (memory blocks) 0 = Flash 1, 1 = Flash 2, 2 = RAM.
inline constexpr uint32_t kKxProgramCount = 3;

// Memory addresses end below this.
inline constexpr uint32_t kKxMemoryAddressLimit = 0xFFFFF;

// The three address bytes a0 a1 a2, least significant first.
constexpr std::array<uint8_t, 3> KxAddressBytes(uint32_t address) {
    return {static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8),
            static_cast<uint8_t>(address >> 16)};
}
