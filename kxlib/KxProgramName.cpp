// GetKxProgramName: the 80-byte name stored with a program.
#include <algorithm>
#include <array>

#include "kxlib/KxCommandLink.h"
#include "kxlib/KxCommands.h"
#include "kxlib/KxRfReply.h"
#include "kxlib/KxUsbLink.h"

namespace {

constexpr uint32_t kNameReplyTimeoutMs = 5000;

constexpr uint8_t kRfNameRequestSubCommand = 0x70;
// The name comes by radio in two halves of 40 bytes (replies of 43 bytes).
constexpr std::array<uint8_t, 2> kRfNameHalfSubCommands{0x71, 0x72};

uint32_t Deliver(uint32_t result, const uint8_t* name, char* buffer) {
    if (result == 0) {
        std::copy_n(name, KX_PROGRAM_NAME_SIZE, reinterpret_cast<uint8_t*>(buffer));
    }
    return result;
}

// Asks the interface for the name, waits until it is ready, fetches both
// halves into the caller's buffer.
uint32_t FetchByRadio(KxDeviceSlot& slot, uint8_t program, char* buffer) {
    std::array<uint8_t, kKxRfShortReplySize> first{};
    uint32_t result = KxRfExchange(slot, KX_RF_REQ_SHORT, kRfNameRequestSubCommand, program,
                                   first, KxRfReplyKind::NameOrMemoryFetch);
    if (result == 0) {
        result = RunKxRfPollLoop(slot, KxStatusColumn::ProgramName);
    }
    if (result == 0) {
        result = KxRfFetchHalves(
            slot, KX_RF_REQ_LONG, kRfNameHalfSubCommands,
            std::span<uint8_t>(reinterpret_cast<uint8_t*>(buffer), KX_PROGRAM_NAME_SIZE));
    }
    return result;
}

}  // namespace

uint32_t GetKxProgramName(KxDeviceHandle handle, uint32_t program, uint32_t bufferSize,
                          char* buffer) {
    const uint8_t p = static_cast<uint8_t>(program);
    auto ownChecks = [&]() -> uint32_t {
        if (program >= kKxProgramCount) {
            return KXLIB_ERR_DOWNLOAD_WRONG_MEM_BLOCK;
        }
        if (buffer == nullptr) {
            return KXLIB_ERR_INVALID_PARAM;
        }
        const uint32_t state = RequireKxOnlineMode(handle);
        if (state != 0) {
            return state;
        }
        return bufferSize < KX_PROGRAM_NAME_SIZE ? KXLIB_ERR_IF_BUFFER_TOO_SMALL : 0;
    };
    // Serial FA p, direct 0xFA/p: a status byte, then the 80 name bytes.
    auto own = [&](KxDeviceSlot& slot, KxCommandForm form) {
        const std::array<uint8_t, 2> frame{0xFA, p};
        std::array<uint8_t, 1 + KX_PROGRAM_NAME_SIZE> reply{};
        uint32_t result =
            KxBoxExchange(slot, form, {frame, kNameReplyTimeoutMs, 0xFA, p, 0}, reply);
        if (result == 0) {
            result = MapKxStatus(KxStatusColumn::ProgramName, reply[0]);
        }
        return Deliver(result, reply.data() + 1, buffer);
    };
    auto rf = [&](KxDeviceSlot& slot) { return FetchByRadio(slot, p, buffer); };
    return RunKxCommand(handle, kKxProgramCommandTypes, ownChecks, own, rf);
}
