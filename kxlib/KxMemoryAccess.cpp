// GetKxMemoryData and WriteKxMemoryData: 64 bytes of the box's memory read,
// one byte written.
#include <algorithm>
#include <array>
#include <cstring>

#include "kxlib/KxCommandLink.h"
#include "kxlib/KxCommands.h"
#include "kxlib/KxRfReply.h"
#include "kxlib/KxUsbLink.h"
#include "kxlib/platform/KxSleep.h"

namespace {

using KxMemoryData = std::array<uint8_t, KX_MEMORY_DATA_SIZE>;

constexpr uint8_t kDirectReadRequest = 0x30;
constexpr uint8_t kDirectWriteRequest = 0x31;

constexpr uint8_t kRfReadAddressSubCommand = 0x76;
constexpr uint8_t kRfWriteSubCommand = 0x79;
// The data come by radio in two halves of 32 bytes (replies of 35 bytes).
constexpr std::array<uint8_t, 2> kRfReadHalfSubCommands{0x77, 0x78};
// The interface needs this long to take the address before it is polled.
constexpr uint32_t kRfAddressPauseMs = 100;

// Direct requests carry address bits 0-15 in value, bits 16-19 in index.
uint16_t AddressLow(uint32_t address) {
    return static_cast<uint16_t>(address);
}
uint16_t AddressHigh(uint32_t address) {
    return static_cast<uint16_t>((address >> 16) & 0x0F);
}

uint32_t ReadSerial(KxDeviceSlot& slot, uint32_t address, uint8_t* buffer) {
    const auto a = KxAddressBytes(address);
    const std::array<uint8_t, 4> frame{0xF6, a[0], a[1], a[2]};
    KxMemoryData data{};
    const uint32_t result = KxSerialExchange(slot, frame, data, 0);
    if (result == 0) {
        std::copy(data.begin(), data.end(), buffer);
    }
    return result;
}

// The 64 reply bytes land straight in the caller's buffer, cleared first in
// its full size.
uint32_t ReadDirect(KxDeviceSlot& slot, uint32_t address, uint8_t* buffer, uint32_t bufferSize) {
    std::memset(buffer, 0, bufferSize);
    return KxVendorIn(slot, kDirectReadRequest, AddressLow(address), AddressHigh(address),
                      std::span<uint8_t>(buffer, KX_MEMORY_DATA_SIZE));
}

uint32_t ReadByRadio(KxDeviceSlot& slot, uint32_t address, uint8_t* buffer) {
    const auto a = KxAddressBytes(address);
    uint32_t result = KxRfSend(slot, kRfReadAddressSubCommand, 0, KxRfPacket{a[0], a[1], a[2]});
    if (result != 0) {
        return result;
    }
    KxSleepMs(kRfAddressPauseMs);
    result = KxRfPoll(&slot);
    if (result == 0) {
        result = KxRfFetchHalves(slot, KX_RF_REQ_MID, kRfReadHalfSubCommands,
                                 std::span<uint8_t>(buffer, KX_MEMORY_DATA_SIZE));
    }
    return result;
}

}  // namespace

uint32_t GetKxMemoryData(KxDeviceHandle handle, uint8_t* buffer, uint32_t bufferSize,
                         uint32_t address) {
    auto ownChecks = [&]() -> uint32_t {
        if (bufferSize < KX_MEMORY_DATA_SIZE) {
            return KXLIB_ERR_IF_BUFFER_TOO_SMALL;
        }
        if (address >= kKxMemoryAddressLimit) {
            return KXLIB_ERR_IF_MEM_ADDRESS;
        }
        return buffer == nullptr ? KXLIB_ERR_INVALID_PARAM : 0;
    };
    auto own = [&](KxDeviceSlot& slot, KxCommandForm form) {
        return form == KxCommandForm::Serial ? ReadSerial(slot, address, buffer)
                                             : ReadDirect(slot, address, buffer, bufferSize);
    };
    auto rf = [&](KxDeviceSlot& slot) { return ReadByRadio(slot, address, buffer); };
    return RunKxCommand(handle, kKxProgramCommandTypes, ownChecks, own, rf);
}

uint32_t WriteKxMemoryData(KxDeviceHandle handle, uint32_t value, uint32_t address) {
    const uint8_t d = static_cast<uint8_t>(value);
    const auto a = KxAddressBytes(address);
    // The box stores one byte: a larger value would lose its upper bits.
    auto ownChecks = [&]() -> uint32_t {
        if (address >= kKxMemoryAddressLimit) {
            return KXLIB_ERR_IF_MEM_ADDRESS;
        }
        return value > 0xFF ? KXLIB_ERR_INVALID_PARAM : 0;
    };
    auto own = [&](KxDeviceSlot& slot, KxCommandForm form) {
        const std::array<uint8_t, 5> frame{0xF7, a[0], a[1], a[2], d};
        const uint16_t index = static_cast<uint16_t>(AddressHigh(address) | (d << 8));
        return KxBoxStatusExchange(slot, form,
                                   {frame, 0, kDirectWriteRequest, AddressLow(address), index},
                                   KxStatusColumn::WriteMemory);
    };
    // By radio the poll after the send tells whether the byte was written.
    auto rf = [&](KxDeviceSlot& slot) {
        const uint32_t result =
            KxRfSend(slot, kRfWriteSubCommand, 0, KxRfPacket{a[0], a[1], a[2], d});
        return result != 0 ? result : KxRfPoll(&slot);
    };
    return RunKxCommand(handle, kKxProgramCommandTypes, ownChecks, own, rf);
}
