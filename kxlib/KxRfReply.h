// Replies forwarded by a VU Vede Vazi: the marker, rfStatus (state of the
// radio link) and ifStatus (state reported by the interface) that open every
// such reply, evaluated per reply kind, and the polls (sub-command 0x20) that
// wait for an answer the interface produces later.  Internal.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "kxlib/KxLibState.h"
#include "kxlib/KxStatusTables.h"

// Sub-command of a radio poll and length of its answer.
inline constexpr uint8_t kKxRfPollSubCommand = 0x20;
inline constexpr uint32_t kKxRfShortReplySize = 5;

// A non-zero ifStatus with a meaning of its own in a poll that waits for a
// start or a program name (1 included: it is no answer there), and in the
// status answer after a download packet.  Other bytes give their interface code.
inline constexpr KxStatusCode kKxRfPollIfStatus[] = {
    {0xE8, KXLIB_ERR_IF_NO_PROGRAM},
    {0xF3, KXLIB_ERR_IF_NO_PROGRAM},
    {0xF4, KXLIB_ERR_IF_NO_PROGRAM},
    {0xED, KXLIB_ERR_IF_PROGRAM_IS_RUNNING},
    {0xFB, KXLIB_ERR_DOWNLOAD_CRC},
};

enum class KxRfReplyKind {
    MemoryLayout,
    ProgramState,
    StartFirstReply,
    Stop,
    NameOrMemoryFetch,  // program name: first reply and both fetches; memory read: both fetches
    Poll,               // KxRfPoll
    StartOrNamePoll,    // the polls that wait for a started program or a program name
};

// Evaluates the first three bytes of a radio reply: the marker, then rfStatus,
// then ifStatus (only when rfStatus is 0).  0 when both status bytes are 0 and
// the payload can be used.
uint32_t EvaluateKxRfReply(KxRfReplyKind kind, std::span<const uint8_t> reply, uint8_t marker);

// One radio request whose reply opens with the marker ~subCommand, rfStatus
// and ifStatus, evaluated as `kind`: 0 when the payload can be used.
uint32_t KxRfExchange(KxDeviceSlot& slot, uint8_t request, uint8_t subCommand, uint16_t index,
                      std::span<uint8_t> reply, KxRfReplyKind kind);

// Fetches an answer by radio in two halves: two requests (request code by the
// length of a half's reply), each answered by the marker, rfStatus, ifStatus
// and one half of `whole`.  `whole` is written only when both arrived.
uint32_t KxRfFetchHalves(KxDeviceSlot& slot, uint8_t request, const std::array<uint8_t, 2>& subCommands,
                         std::span<uint8_t> whole);

// Waits for the interface's answer to a start or program-name request: up to
// 10 polls, each after a 400 ms pause.  A failed request and rfStatus 0xD9
// lead to the next poll; anything else ends the wait.  The answer byte of a
// poll with both status bytes 0 is mapped with the command's status column.
uint32_t RunKxRfPollLoop(KxDeviceSlot& slot, KxStatusColumn answerColumn);
