/*
 * Evaluates replies forwarded by radio and runs the requests that produce them. KxRfExchange sends
 * one request through KxRfRequest and hands the reply to EvaluateKxRfReply. That function checks
 * the marker, then looks up rfStatus in the kRfStatusTable row for the reply kind, and only when
 * that byte is 0 looks up ifStatus in the row's list. KxRfFetchHalves chains two exchanges into
 * one buffer. RunKxRfPollLoop repeats poll requests until the interface gives an answer or ten
 * polls have passed, and KxRfPoll sends a single poll of its own.
 */
#include "kxlib/KxRfReply.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "kxlib/KxCommandLink.h"
#include "kxlib/KxCommands.h"
#include "kxlib/KxUsbLink.h"
#include "kxlib/platform/KxSleep.h"

namespace {

// Short alias that keeps the table's columns narrow.
constexpr uint32_t kIf = kKxIf;

// A non-zero ifStatus in the first reply of a start.
constexpr KxStatusCode kStartIfStatus[] = {
    {0xED, KXLIB_ERR_IF_PROGRAM_IS_RUNNING},
};

// rfStatus and ifStatus of a reply forwarded by radio, per reply kind.  kIf in
// an rfStatus column: the interface code of rfStatus.
struct KxRfStatusRow {
    KxRfReplyKind kind;
    // Results for rfStatus 0xD9, 0xED and 0xFF, and for any other non-zero byte. Each one is
    // passed with the byte to KxResultOrInterfaceCode.
    uint32_t rfD9;
    uint32_t rfED;
    uint32_t rfFF;
    uint32_t rfOther;
    std::span<const KxStatusCode> ifStatus;  // bytes not listed: their interface code
};

// Every KxRfReplyKind needs a row here, because RfRowOf dereferences its search result without
// checking for the end.
constexpr KxRfStatusRow kRfStatusTable[] = {
    // reply                           rfStatus 0xD9           0xED                             0xFF                         other  ifStatus not 0
    {KxRfReplyKind::MemoryLayout,      KXLIB_ERR_RF_TIMEOUT_1, kIf,                             KXLIB_ERR_RF_NOT_INSTALLED,  kIf,   {}},
    {KxRfReplyKind::ProgramState,      KXLIB_ERR_RF_TIMEOUT_1, KXLIB_ERR_IF_PROGRAM_IS_RUNNING, KXLIB_ERR_RF_NO_CONNECTION,  kIf,   {}},
    {KxRfReplyKind::StartFirstReply,   KXLIB_ERR_RF_TIMEOUT_1, kIf,                             kIf,                         kIf,   kStartIfStatus},
    {KxRfReplyKind::Stop,              KXLIB_ERR_RF_TIMEOUT_1, kIf,                             kIf,                         kIf,   {}},
    {KxRfReplyKind::NameOrMemoryFetch, KXLIB_ERR_RF_TIMEOUT_1, KXLIB_ERR_IF_PROGRAM_IS_RUNNING, kIf,                         kIf,   {}},
    {KxRfReplyKind::Poll,              KXLIB_ERR_RF_TIMEOUT_1, kIf,                             kIf,                         kIf,   {}},
    {KxRfReplyKind::StartOrNamePoll,   KXLIB_ERR_RF_TIMEOUT_1, kIf,                             kIf,                         kIf,   kKxRfPollIfStatus},
};

// The answer byte of a single poll (KxRfPoll).
constexpr KxStatusCode kPollAnswer[] = {
    {0x00, 0},
    {0x01, 0},
    {0xFF, KXLIB_ERR_RF_NO_CONNECTION},
};

// Ten polls, each after a 400 ms pause, give the interface about 4000 ms to produce its answer.
constexpr uint32_t kPollLoopCount = 10;
constexpr uint32_t kPollPauseMs = 400;

const KxRfStatusRow& RfRowOf(KxRfReplyKind kind) {
    const auto* row = std::find_if(std::begin(kRfStatusTable), std::end(kRfStatusTable),
                                   [kind](const KxRfStatusRow& r) { return r.kind == kind; });
    return *row;  // every kind has its row
}

uint32_t RfStatusResult(const KxRfStatusRow& row, uint8_t rfStatus) {
    // Example: a ProgramState reply with rfStatus 0xED gives KXLIB_ERR_IF_PROGRAM_IS_RUNNING. With
    // rfStatus 0x12 the default case uses rfOther, which is kIf, so the result is the interface
    // code of 0x12.
    switch (rfStatus) {
    case 0xD9:
        return KxResultOrInterfaceCode(row.rfD9, rfStatus);
    case 0xED:
        return KxResultOrInterfaceCode(row.rfED, rfStatus);
    case 0xFF:
        return KxResultOrInterfaceCode(row.rfFF, rfStatus);
    default:
        return KxResultOrInterfaceCode(row.rfOther, rfStatus);
    }
}

using KxPollReply = std::array<uint8_t, kKxRfShortReplySize>;

}  // namespace

uint32_t EvaluateKxRfReply(KxRfReplyKind kind, std::span<const uint8_t> reply, uint8_t marker) {
    // Fewer than three bytes cannot hold the marker and both status bytes. A different marker
    // means the reply answers another sub-command.
    if (reply.size() < 3 || reply[0] != marker) {
        return KXLIB_ERR_WRONG_RETURN_VALUE;
    }
    const KxRfStatusRow& row = RfRowOf(kind);
    const uint8_t rfStatus = reply[1];
    const uint8_t ifStatus = reply[2];
    // rfStatus takes precedence: ifStatus is only looked at when the radio link reported 0.
    if (rfStatus != 0) {
        return RfStatusResult(row, rfStatus);
    }
    if (ifStatus != 0) {
        return LookupKxStatus(row.ifStatus, ifStatus);
    }
    return 0;
}

uint32_t KxRfExchange(KxDeviceSlot& slot, uint8_t request, uint8_t subCommand, uint16_t index,
                      std::span<uint8_t> reply, KxRfReplyKind kind) {
    // When the request itself fails, the reply bytes are not evaluated at all.
    const uint32_t result = KxRfRequest(slot, request, subCommand, index, reply);
    if (result != 0) {
        return result;
    }
    return EvaluateKxRfReply(kind, reply, KxReplyMarker(subCommand));
}

uint32_t KxRfFetchHalves(KxDeviceSlot& slot, uint8_t request, const std::array<uint8_t, 2>& subCommands,
                         std::span<uint8_t> whole) {
    constexpr size_t payloadOffset = 3;  // after marker, rfStatus, ifStatus
    constexpr size_t largestHalf = 40;
    // Example: the 80-byte program name gives halves of 40 and replies of 43 bytes, and the
    // 64-byte memory read gives 32 and 35. For an odd size, the last byte of whole is left
    // unwritten.
    const size_t half = whole.size() / 2;
    // The halves are gathered here first, so whole stays untouched if the second fetch fails.
    std::array<uint8_t, 2 * largestHalf> halves{};
    // A larger half would not fit the fixed reply array of 3 + 40 bytes.
    if (half > largestHalf) {
        return KXLIB_ERR_INVALID_PARAM;
    }
    for (size_t i = 0; i < subCommands.size(); ++i) {
        std::array<uint8_t, payloadOffset + largestHalf> reply{};
        const uint32_t result =
            KxRfExchange(slot, request, subCommands[i], 0,
                         std::span<uint8_t>(reply.data(), payloadOffset + half),
                         KxRfReplyKind::NameOrMemoryFetch);
        if (result != 0) {
            return result;
        }
        // Half i is placed at offset i * half. With 40-byte halves, the second one starts at 40.
        std::copy_n(reply.begin() + payloadOffset, half, halves.begin() + i * half);
    }
    std::copy_n(halves.begin(), 2 * half, whole.begin());
    return 0;
}

uint32_t RunKxRfPollLoop(KxDeviceSlot& slot, KxStatusColumn answerColumn) {
    constexpr uint8_t pollMarker = KxReplyMarker(kKxRfPollSubCommand);
    // Each retried poll overwrites this value. After ten retries, the result is the failure of the
    // last poll.
    uint32_t remembered = KXLIB_ERR_RF_TIMEOUT_1;
    for (uint32_t poll = 0; poll < kPollLoopCount; ++poll) {
        // The pause comes before every poll, the first one included.
        KxSleepMs(kPollPauseMs);
        KxPollReply reply{};
        // A lost request and a radio time-out (rfStatus 0xD9) are worth another poll.
        const uint32_t request = KxRfRequest(slot, KX_RF_REQ_SHORT, kKxRfPollSubCommand, 0, reply);
        if (request != 0) {
            remembered = request;
            continue;
        }
        const uint32_t status = EvaluateKxRfReply(KxRfReplyKind::StartOrNamePoll, reply, pollMarker);
        // In the StartOrNamePoll row, rfStatus 0xD9 maps to this code and leads to another poll.
        // Any other non-zero result ends the loop at once.
        if (status == KXLIB_ERR_RF_TIMEOUT_1) {
            remembered = status;
            continue;
        }
        // Byte 3 holds the interface's answer. It is mapped with the caller's column, for example
        // KxStatusColumn::Start for StartKxProgram.
        return status != 0 ? status : MapKxStatus(answerColumn, reply[3]);
    }
    return remembered;
}

uint32_t KxRfPoll(KxDeviceHandle handle) {
    // This single poll takes a handle, so it validates the handle itself before using the slot.
    const uint32_t valid = ValidateKxHandle(handle);
    if (valid != 0) {
        return valid;
    }
    KxPollReply reply{};
    const uint32_t result = KxRfExchange(*handle, KX_RF_REQ_SHORT, kKxRfPollSubCommand, 0, reply,
                                         KxRfReplyKind::Poll);
    // Answer bytes 0x00 and 0x01 both count as success, and 0xFF gives KXLIB_ERR_RF_NO_CONNECTION.
    return result != 0 ? result : LookupKxStatus(kPollAnswer, reply[3]);
}
