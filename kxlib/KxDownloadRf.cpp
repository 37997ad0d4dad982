// The download to a Tavo Interface reached by radio through a VU Vede Vazi:
// the ready check, three name packets and the erase wait, then four packets
// per data block and the polls for the block answer.  Every packet is a
// 34-byte send; the interface's state comes back in the status requests
// (sub-command 0x20): DF, rfStatus, ifStatus, answer byte.
#include <algorithm>
#include <array>

#include "kxlib/KxCommandLink.h"
#include "kxlib/KxDownload.h"
#include "kxlib/KxRfReply.h"
#include "kxlib/KxUsbLink.h"
#include "kxlib/platform/KxSleep.h"

namespace {

constexpr uint8_t kReadySubCommand = 0x87;
constexpr uint8_t kReadyIfStatus = 0x01;
constexpr std::array<uint8_t, 3> kNameSubCommands{0x80, 0x81, 0x82};
constexpr std::array<uint8_t, 4> kBlockSubCommands{0x83, 0x84, 0x85, 0x86};
constexpr uint8_t kRadioTimeout = 0xD9;

// The RF name: the name blank-padded to 80 bytes, then 20 bytes 0x00.
constexpr size_t kRfNameSize = 100;
constexpr size_t kFirstNamePart = 32;  // the first packet also carries block and mode
constexpr size_t kPacketSize = std::tuple_size_v<KxRfPacket>;
constexpr size_t kLastBlockPart = kKxDownloadBlockSize - 3 * kPacketSize;  // 26 bytes, then the CRC

// The erase wait: up to 50 polls, 400 ms apart.  A block answer: 30 ms after
// the last packet, then up to 50 polls, 10 ms apart.
constexpr uint32_t kErasePolls = 50;
constexpr uint32_t kErasePauseMs = 400;
constexpr uint32_t kBlockSettleMs = 30;
constexpr uint32_t kBlockPolls = 50;
constexpr uint32_t kBlockPauseMs = 10;

using KxRfStatusReply = std::array<uint8_t, kKxRfShortReplySize>;

// How the first three bytes of a radio answer are read: the marker; rfStatus
// 0 lets the answer through, 0xD9 is a radio time-out, anything else its
// interface code; then ifStatus, where `ifReady` lets the answer through and
// the table names the bytes with a meaning of their own.
struct KxRfAnswerRule {
    uint8_t marker;
    uint8_t ifReady;
    std::span<const KxStatusCode> ifStatus;
};

// ifStatus 0xFF in the ready check: the interface refuses the download.  It
// is reported as the box's other refusals of a download start are.
constexpr KxStatusCode kReadyIfStatusCodes[] = {
    {0xFF, KXLIB_ERR_DOWNLOAD},
};

// The answer byte of a status answer after a name or block packet (GetKxRfStatus).
constexpr KxStatusCode kPacketAnswerCodes[] = {
    {0x00, 0},
    {0x01, 0},
    {0xD7, KXLIB_ERR_RF_TIMEOUT_1},
    {0xD9, KXLIB_ERR_RF_TIMEOUT_1},
    {0xDD, KXLIB_ERR_RF_WRONG_SUB_CHANNEL},
    {0xDE, KXLIB_ERR_RF_WRONG_CHANNEL},
    {0xDF, KXLIB_ERR_RF_NOT_INSTALLED},
    {0xE6, KXLIB_ERR_POWER_TOO_LOW},
    {0xEA, KXLIB_ERR_WRONG_PORT},
    {0xEB, KXLIB_ERR_IF_MEM_VERIFY},
    {0xEC, KXLIB_ERR_IF_NO_PROGRAM_IS_RUNNING},
    {0xED, KXLIB_ERR_IF_PROGRAM_IS_RUNNING},
    {0xF4, KXLIB_ERR_DOWNLOAD},
    {0xFA, KXLIB_ERR_DOWNLOAD},
    {0xFF, KXLIB_ERR_DOWNLOAD},
    {0xF5, KXLIB_ERR_DOWNLOAD_F5},
    {0xF6, KXLIB_ERR_DOWNLOAD_F5},
    {0xF7, KXLIB_ERR_DOWNLOAD_BLOCK_NR},
    {0xF9, KXLIB_ERR_DOWNLOAD_BLOCK_NR},
    {0xF8, KXLIB_ERR_DOWNLOAD_CRC},
    {0xFB, KXLIB_ERR_DOWNLOAD_CRC},
    {0xFC, KXLIB_ERR_DOWNLOAD_WRONG_MEM_BLOCK},
    {0xFD, KXLIB_ERR_DOWNLOAD_ERASE},
    {0xFE, KXLIB_ERR_DOWNLOAD_DATA_SIZE_TOO_BIG},
};

// The answer byte after the first name packet.
constexpr KxStatusCode kFirstNameAnswerCodes[] = {
    {0x00, 0},
    {0x01, 0},
    {0xFF, KXLIB_ERR_DOWNLOAD},
};

constexpr uint8_t kStatusMarker = KxReplyMarker(kKxRfPollSubCommand);

constexpr KxRfAnswerRule kReadyRule{KxReplyMarker(kReadySubCommand), kReadyIfStatus, kReadyIfStatusCodes};
constexpr KxRfAnswerRule kPlainStatusRule{kStatusMarker, 0x00, {}};
constexpr KxRfAnswerRule kPacketStatusRule{kStatusMarker, 0x00, kKxRfPollIfStatus};
// In the erase wait ifStatus is the start answer: 0x00 when erased and ready.
constexpr KxRfAnswerRule kEraseRule{kStatusMarker, 0x00, kKxStartAnswers};

uint32_t EvaluateAnswer(const KxRfAnswerRule& rule, const KxRfStatusReply& reply) {
    if (reply[0] != rule.marker) {
        return KXLIB_ERR_WRONG_RETURN_VALUE;
    }
    if (reply[1] != 0) {
        return reply[1] == kRadioTimeout ? KXLIB_ERR_RF_TIMEOUT_1 : KxInterfaceCode(reply[1]);
    }
    return reply[2] == rule.ifReady ? 0 : LookupKxStatus(rule.ifStatus, reply[2]);
}

uint32_t AskStatus(KxDeviceSlot& slot, KxRfStatusReply& reply) {
    return KxRfRequest(slot, KX_RF_REQ_SHORT, kKxRfPollSubCommand, 0, reply);
}

// Polls until an answer comes that is neither a lost request nor a radio
// time-out, at most `polls` times, each after `pauseMs`.  The result of the
// last poll; `reply` holds its answer.
uint32_t PollStatus(KxDeviceSlot& slot, uint32_t polls, uint32_t pauseMs, const KxRfAnswerRule& rule,
                    KxRfStatusReply& reply) {
    uint32_t result = KXLIB_ERR_RF_TIMEOUT_1;
    for (uint32_t poll = 0; poll < polls; ++poll) {
        KxSleepMs(pauseMs);
        result = AskStatus(slot, reply);
        if (result == 0) {
            result = EvaluateAnswer(rule, reply);
            if (result != KXLIB_ERR_RF_TIMEOUT_1) {
                return result;
            }
        }
    }
    return result;
}

uint32_t CheckReady(KxDeviceSlot& slot) {
    KxRfStatusReply reply{};
    const uint32_t result = KxRfRequest(slot, KX_RF_REQ_SHORT, kReadySubCommand, 0, reply);
    return result != 0 ? result : EvaluateAnswer(kReadyRule, reply);
}

// The first name packet is answered like a single poll, with its own
// meaning of the answer byte.
uint32_t CheckFirstNameStatus(KxDeviceSlot& slot) {
    KxRfStatusReply reply{};
    uint32_t result = AskStatus(slot, reply);
    if (result == 0) {
        result = EvaluateAnswer(kPlainStatusRule, reply);
    }
    return result != 0 ? result : LookupKxStatus(kFirstNameAnswerCodes, reply[3]);
}

uint32_t WaitForErase(KxDeviceSlot& slot) {
    KxRfStatusReply reply{};
    return PollStatus(slot, kErasePolls, kErasePauseMs, kEraseRule, reply);
}

template <size_t N>
KxRfPacket Packet(const std::array<uint8_t, N>& bytes, size_t first, size_t count, size_t at = 0) {
    KxRfPacket packet{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(first), count, packet.begin() + static_cast<std::ptrdiff_t>(at));
    return packet;
}

std::array<uint8_t, kRfNameSize> RfName(const KxDownloadJob& job) {
    std::array<uint8_t, kRfNameSize> name{};
    std::fill_n(name.begin(), kKxDownloadNameSize, ' ');
    std::copy(job.name.begin(), job.name.end(), name.begin());
    return name;
}

// The three name packets, each with the block count in `index`; the
// interface erases the block after the last one.
uint32_t AnnounceDownload(KxDeviceSlot& slot, const KxDownloadJob& job) {
    const std::array<uint8_t, kRfNameSize> name = RfName(job);
    KxRfPacket first = Packet(name, 0, kFirstNamePart, 2);
    first[0] = job.memoryBlock;
    first[1] = job.mode;
    uint32_t result = KxRfSend(slot, kNameSubCommands[0], job.blockCount, first);
    if (result == 0) {
        result = CheckFirstNameStatus(slot);
    }
    if (result == 0) {
        result = KxRfSend(slot, kNameSubCommands[1], job.blockCount, Packet(name, kFirstNamePart, kPacketSize));
    }
    if (result == 0) {
        result = GetKxRfStatus(&slot);
    }
    if (result == 0) {
        result = KxRfSend(slot, kNameSubCommands[2], job.blockCount,
                          Packet(name, kFirstNamePart + kPacketSize, kPacketSize));
    }
    return result != 0 ? result : WaitForErase(slot);
}

uint32_t ExchangeBlock(KxDeviceSlot& slot, uint16_t number, const KxDownloadBlock& block, uint16_t crc,
                       uint8_t& answer) {
    for (size_t part = 0; part < 3; ++part) {
        uint32_t result = KxRfSend(slot, kBlockSubCommands[part], number, Packet(block, part * kPacketSize, kPacketSize));
        if (result == 0) {
            result = GetKxRfStatus(&slot);
        }
        if (result != 0) {
            return result;
        }
    }
    KxRfPacket last = Packet(block, 3 * kPacketSize, kLastBlockPart);
    last[kLastBlockPart] = static_cast<uint8_t>(crc);
    last[kLastBlockPart + 1] = static_cast<uint8_t>(crc >> 8);
    uint32_t result = KxRfSend(slot, kBlockSubCommands[3], number, last);
    if (result != 0) {
        return result;
    }
    KxSleepMs(kBlockSettleMs);
    KxRfStatusReply reply{};
    result = PollStatus(slot, kBlockPolls, kBlockPauseMs, kPlainStatusRule, reply);
    answer = reply[3];
    return result;
}

}  // namespace

uint32_t GetKxRfStatus(KxDeviceHandle handle) {
    const uint32_t valid = ValidateKxHandle(handle);
    if (valid != 0) {
        return valid;
    }
    KxRfStatusReply reply{};
    uint32_t result = AskStatus(*handle, reply);
    if (result == 0) {
        result = EvaluateAnswer(kPacketStatusRule, reply);
    }
    return result != 0 ? result : LookupKxStatus(kPacketAnswerCodes, reply[3]);
}

uint32_t DownloadKxOverRf(KxDeviceSlot& slot, const KxDownloadJob& job) {
    uint32_t result = RequireKxOnlineMode(&slot);
    if (result == 0) {
        result = CheckReady(slot);
    }
    if (result == 0) {
        result = AnnounceDownload(slot, job);
    }
    if (result != 0) {
        return result;
    }
    return RunKxBlockTransfer(slot, job, ExchangeBlock);
}
