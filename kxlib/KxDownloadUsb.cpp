// The download to a Tavo Interface directly on USB: the start request with
// the name, then one request per data block, each followed by the answer
// request.  The driver's wait limit is raised for the erase and the block
// answers and always set back afterwards.
#include <array>

#include "kxlib/KxCommandLink.h"
#include "kxlib/KxDownload.h"
#include "kxlib/KxUsbLink.h"

namespace {

constexpr uint8_t kStartRequest = 0x10;
constexpr uint8_t kBlockRequest = 0x11;
constexpr uint8_t kAnswerRequest = 0x20;

// The driver's time-out record: two u32; the second is its wait limit for
// one request, in milliseconds.
using KxDriverTimeouts = std::array<uint8_t, 8>;
constexpr size_t kWaitLimitOffset = 4;
constexpr uint32_t kDownloadWaitLimitMs = 22000;

uint32_t ReadTimeouts(KxDeviceSlot& slot, KxDriverTimeouts& record) {
    uint32_t returned = record.size();
    return KxUsbIoctl(slot.usbHandle, nullptr, KX_IOCTL_GET_TIMEOUT, nullptr, 0, record.data(), record.size(),
                      &returned);
}

uint32_t WriteTimeouts(KxDeviceSlot& slot, const KxDriverTimeouts& record) {
    return KxUsbIoctl(slot.usbHandle, nullptr, KX_IOCTL_SET_TIMEOUT, record.data(), record.size(), nullptr, 0,
                      nullptr);
}

KxDriverTimeouts WithWaitLimit(KxDriverTimeouts record, uint32_t waitLimitMs) {
    for (size_t i = 0; i < 4; ++i) {
        record[kWaitLimitOffset + i] = static_cast<uint8_t>(waitLimitMs >> (8 * i));
    }
    return record;
}

uint32_t FetchAnswer(KxDeviceSlot& slot, uint8_t& answer) {
    std::array<uint8_t, 1> reply{};
    const uint32_t result = KxVendorIn(slot, kAnswerRequest, 0, 0, reply);
    answer = reply[0];
    return result;
}

uint32_t StartDownload(KxDeviceSlot& slot, const KxDownloadJob& job) {
    const uint16_t value = static_cast<uint16_t>(job.mode << 8 | job.memoryBlock);
    uint32_t result = KxVendorOut(slot, kStartRequest, value, job.blockCount, KxDownloadNameField(job));
    uint8_t answer = 0;
    if (result == 0) {
        result = FetchAnswer(slot, answer);
    }
    return result != 0 ? result : EvaluateKxStartAnswer(answer, job.memoryBlock);
}

uint32_t ExchangeBlock(KxDeviceSlot& slot, uint16_t number, const KxDownloadBlock& block, uint16_t crc,
                       uint8_t& answer) {
    const uint32_t result = KxVendorOut(slot, kBlockRequest, number, crc, block);
    return result != 0 ? result : FetchAnswer(slot, answer);
}

uint32_t Transfer(KxDeviceSlot& slot, const KxDownloadJob& job) {
    const uint32_t started = StartDownload(slot, job);
    if (started != 0) {
        return started;
    }
    return RunKxBlockTransfer(slot, job, ExchangeBlock);
}

}  // namespace

uint32_t DownloadKxOverDirectUsb(KxDeviceSlot& slot, const KxDownloadJob& job) {
    uint32_t result = PrepareKxDownload(&slot);
    KxDriverTimeouts saved{};
    if (result == 0) {
        result = ReadTimeouts(slot, saved);
    }
    if (result == 0) {
        result = WriteTimeouts(slot, WithWaitLimit(saved, kDownloadWaitLimitMs));
    }
    if (result != 0) {
        return result;
    }
    const uint32_t transferred = Transfer(slot, job);
    const uint32_t restored = WriteTimeouts(slot, saved);
    return transferred != 0 ? transferred : restored;
}
