// GetKxProgramState: whether the box is online or which program it runs.
#include <algorithm>
#include <array>
#include <iterator>

#include "kxlib/KxCommandLink.h"
#include "kxlib/KxCommands.h"
#include "kxlib/KxRfReply.h"
#include "kxlib/KxUsbLink.h"

namespace {

constexpr uint8_t kStateSubCommand = 0x03;
constexpr uint8_t kStateMarker = KxReplyMarker(kStateSubCommand);  // FC

// Indexed by the program byte of a mode-1 reply. This is also the set of states that
// RequireKxProgramRunning accepts as running.
constexpr uint32_t kRunningProgram[] = {
    KXLIB_INFO_PROGRAM_0_IS_RUNNING,
    KXLIB_INFO_PROGRAM_1_IS_RUNNING,
    KXLIB_INFO_PROGRAM_2_IS_RUNNING,
};

// Mode 0: online; mode 1: program p runs; mode 2 or more: not supported.
uint32_t EvaluateMode(uint8_t mode, uint8_t program) {
    if (mode == 0) {
        return KXLIB_INFO_ONLINE_MODUS;
    }
    if (mode == 1) {
        // With mode 1, a program byte of 3 or more gives KXLIB_ERR_IF_WRONG_PROG_NUMBER instead of
        // indexing past the table.
        return program < std::size(kRunningProgram) ? kRunningProgram[program]
                                                    : KXLIB_ERR_IF_WRONG_PROG_NUMBER;
    }
    return KXLIB_ERR_IF_NOT_SUPPORTET_MODUS;
}

// Serial F0 03, direct 0xF0/0x0003: FC, mode, program.
uint32_t AskOwnLink(KxDeviceSlot& slot, KxCommandForm form) {
    const std::array<uint8_t, 2> frame{0xF0, kStateSubCommand};
    std::array<uint8_t, 3> reply{};
    const uint32_t result =
        KxBoxExchange(slot, form, {frame, 0, 0xF0, kStateSubCommand, 0}, reply);
    if (result != 0) {
        return result;
    }
    // Any first byte other than FC means the reply does not answer sub-command 0x03.
    if (reply[0] != kStateMarker) {
        return KXLIB_ERR_WRONG_RETURN_VALUE;
    }
    return EvaluateMode(reply[1], reply[2]);
}

// By radio: FC, rfStatus, ifStatus, mode, program.
uint32_t AskRf(KxDeviceSlot& slot) {
    std::array<uint8_t, kKxRfShortReplySize> reply{};
    const uint32_t result = KxRfExchange(slot, KX_RF_REQ_SHORT, kStateSubCommand, 0, reply,
                                         KxRfReplyKind::ProgramState);
    // KxRfExchange has already checked bytes 0 to 2 (marker, rfStatus and ifStatus). The mode and
    // program byte follow at 3 and 4.
    return result != 0 ? result : EvaluateMode(reply[3], reply[4]);
}

}  // namespace

uint32_t RequireKxOnlineMode(KxDeviceHandle handle) {
    const uint32_t state = GetKxProgramState(handle);
    // Online becomes 0, so callers can use the result as a precondition. Error codes and
    // running-program codes pass through as the failure.
    return state == KXLIB_INFO_ONLINE_MODUS ? 0 : state;
}

uint32_t RequireKxProgramRunning(KxDeviceHandle handle) {
    const uint32_t state = GetKxProgramState(handle);
    if (state == KXLIB_INFO_ONLINE_MODUS) {
        return KXLIB_ERR_IF_NO_PROGRAM_IS_RUNNING;
    }
    // Any of the three running-program codes gives 0. An error from the state query, for example a
    // bad handle, is returned as it is.
    return std::find(std::begin(kRunningProgram), std::end(kRunningProgram), state) !=
                   std::end(kRunningProgram)
               ? 0
               : state;
}

uint32_t GetKxProgramState(KxDeviceHandle handle) {
    // The handle is validated before the slot is read through it on the next lines.
    const uint32_t valid = ValidateKxHandle(handle);
    if (valid != 0) {
        return valid;
    }
    KxDeviceSlot& slot = *handle;
    // The older controllers know no program state: always online.
    if (slot.linkKind == KX_LINK_COM &&
        (slot.deviceType == KX_LUMIC_IF || slot.deviceType == KX_LUMIC_IF_SLAVE)) {
        return KXLIB_INFO_ONLINE_MODUS;
    }
    // Both askers report success as a KXLIB_INFO code, never as 0. Callers compare the result
    // against those codes rather than testing for zero.
    return DispatchKxCommand(slot, kKxProgramStateTypes, AskOwnLink, AskRf);
}
