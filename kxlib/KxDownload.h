// The program download: what its three wire forms (serial frames, direct USB
// requests, requests forwarded by radio) share.  Callers hold the box
// (KxBoxUse).  Internal.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "kxlib/KxLibState.h"
#include "kxlib/KxStatusTables.h"

inline constexpr uint32_t kKxDownloadBlockSize = KX_DOWNLOAD_BLOCK_SIZE;
inline constexpr uint32_t kKxDownloadMaxBlocks = 65519;
inline constexpr uint32_t kKxDownloadNameSize = KX_PROGRAM_NAME_SIZE;

using KxDownloadBlock = std::array<uint8_t, kKxDownloadBlockSize>;

// One download as the argument checks let it through.
struct KxDownloadJob {
    uint8_t memoryBlock = 0;          // memory block byte: 0, 1 or 2
    uint8_t mode = 0;                 // mode byte: the low 8 bits of the mode
    uint16_t blockCount = 0;          // n, 1 .. 65519
    std::span<const uint8_t> image;   // the image bytes
    std::span<const uint8_t> name;    // the name bytes offered, at most 80; empty for none
    KxProgressFn progress = nullptr;  // told of every accepted block; may stop the download
    void* progressContext = nullptr;
};

// The name field of the serial and direct start: the name bytes, or a single
// blank when there are none.
std::span<const uint8_t> KxDownloadNameField(const KxDownloadJob& job);

// The box's answer to a download start (serial and direct), and the
// interface's state in the radio erase wait, other than the expected byte.
inline constexpr KxStatusCode kKxStartAnswers[] = {
    {0xE6, KXLIB_ERR_POWER_TOO_LOW},
    {0xF1, KXLIB_ERR_DOWNLOAD_PROG_SNF1},
    {0xF2, KXLIB_ERR_DOWNLOAD_PROG_SNF2},
    {0xF5, KXLIB_ERR_DOWNLOAD_F5},
    {0xFD, KXLIB_ERR_DOWNLOAD_ERASE},
    {0xFE, KXLIB_ERR_DOWNLOAD_DATA_SIZE_TOO_BIG},
    {0xFF, KXLIB_ERR_DOWNLOAD},
};

// 0 when the start answer is `ready` (the block is erased and the box waits
// for blocks), else its code.
uint32_t EvaluateKxStartAnswer(uint8_t answer, uint8_t ready);

// Sends block `number` (its 128 bytes and CRC) in the link's form and
// fetches the box's block answer code: 0, or the transport's error.
using KxBlockExchange = uint32_t (*)(KxDeviceSlot& slot, uint16_t number, const KxDownloadBlock& block,
                                     uint16_t crc, uint8_t& answer);

// Sends blocks 1 .. n, the last one padded with 0x00, and evaluates every
// answer with the block-answer table: a block is sent again after 0xF9, 0xFB
// or 0xFF, at most three times.  0 once block n was accepted.  The job's
// progress callback hears of 0 blocks first and then of each accepted block;
// when it asks to stop, the transfer ends there with KXLIB_ERR_CANCELED.
uint32_t RunKxBlockTransfer(KxDeviceSlot& slot, const KxDownloadJob& job, KxBlockExchange exchange);

// The box leaves online mode and gets ready for a download (serial and
// direct USB): 0, or why not.
uint32_t LeaveKxOnlineMode(KxDeviceHandle handle);

// The program state check of the serial and direct download: a box online
// leaves online mode; a running program or an error ends the download.
uint32_t PrepareKxDownload(KxDeviceHandle handle);

// One radio status request after a download packet, evaluated: 0 when the
// interface took the packet.
uint32_t GetKxRfStatus(KxDeviceHandle handle);

// The three forms, after the checks.
uint32_t DownloadKxOverSerial(KxDeviceSlot& slot, const KxDownloadJob& job);
uint32_t DownloadKxOverDirectUsb(KxDeviceSlot& slot, const KxDownloadJob& job);
uint32_t DownloadKxOverRf(KxDeviceSlot& slot, const KxDownloadJob& job);
