// StartKxProgram and StopKxProgram: run a stored program, stop the running one.
#include <array>

#include "kxlib/KxCommandLink.h"
#include "kxlib/KxCommands.h"
#include "kxlib/KxRfReply.h"
#include "kxlib/KxUsbLink.h"

namespace {

// A start may take up to five seconds to answer on the serial and direct links. The stop passes 0
// in this place instead.
constexpr uint32_t kStartReplyTimeoutMs = 5000;

constexpr uint8_t kRfStartSubCommand = 0x52;  // + program: 0x52, 0x53, 0x54
constexpr uint8_t kRfStopSubCommand = 0x58;

}  // namespace

uint32_t StartKxProgram(KxDeviceHandle handle, uint32_t program) {
    // The program number is cut to a byte for the frame and the radio sub-command. ownChecks first
    // rejects any value at or above kKxProgramCount.
    const uint8_t p = static_cast<uint8_t>(program);
    auto ownChecks = [&]() -> uint32_t {
        if (program >= kKxProgramCount) {
            return KXLIB_ERR_DOWNLOAD_WRONG_MEM_BLOCK;
        }
        // A start is only allowed while the box is online. Any other state, such as a program
        // already running or a failed query, is returned as the failure.
        return RequireKxOnlineMode(handle);
    };
    auto own = [&](KxDeviceSlot& slot, KxCommandForm form) {
        const std::array<uint8_t, 2> frame{0xF4, p};
        // Serial frame F4 p, or direct request 0x12 with value p. The reply's status byte is
        // mapped through the Start column.
        return KxBoxStatusExchange(slot, form, {frame, kStartReplyTimeoutMs, 0x12, p, 0},
                                   KxStatusColumn::Start);
    };
    auto rf = [&](KxDeviceSlot& slot) {
        const uint8_t subCommand = static_cast<uint8_t>(kRfStartSubCommand + p);
        std::array<uint8_t, kKxRfShortReplySize> reply{};
        const uint32_t result = KxRfExchange(slot, KX_RF_REQ_SHORT, subCommand, 0, reply,
                                             KxRfReplyKind::StartFirstReply);
        // The first reply only acknowledges the request. Whether the program started comes from
        // the poll loop, mapped with the Start column.
        return result != 0 ? result : RunKxRfPollLoop(slot, KxStatusColumn::Start);
    };
    return RunKxCommand(handle, kKxProgramCommandTypes, ownChecks, own, rf);
}

uint32_t StopKxProgram(KxDeviceHandle handle) {
    // Stopping needs a running program. In online mode the check gives
    // KXLIB_ERR_IF_NO_PROGRAM_IS_RUNNING, and other failures of the state query pass through.
    auto ownChecks = [&] { return RequireKxProgramRunning(handle); };
    auto own = [](KxDeviceSlot& slot, KxCommandForm form) {
        const std::array<uint8_t, 1> frame{0xF8};
        return KxBoxStatusExchange(slot, form, {frame, 0, 0x13, 0, 0}, KxStatusColumn::Stop);
    };
    auto rf = [](KxDeviceSlot& slot) {
        std::array<uint8_t, kKxRfShortReplySize> reply{};
        // The stop has no poll loop: the status of this single short reply decides.
        return KxRfExchange(slot, KX_RF_REQ_SHORT, kRfStopSubCommand, 0, reply,
                            KxRfReplyKind::Stop);
    };
    return RunKxCommand(handle, kKxProgramCommandTypes, ownChecks, own, rf);
}
