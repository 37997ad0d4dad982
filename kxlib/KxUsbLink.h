// The USB driver link: one I/O control request to the driver, and the 18-byte
// vendor request record that carries a command of the box.  Internal.
#pragma once

#include <array>
#include <cstdint>

#include "kxlib/KxUsbDriver.h"

// Request codes of the commands forwarded by a VU Vede Vazi: the code tells
// the length of the answer.
constexpr uint8_t KX_RF_REQ_SHORT = 0x50;  // 5-byte answer
constexpr uint8_t KX_RF_REQ_LONG = 0x51;   // 43-byte answer
constexpr uint8_t KX_RF_REQ_MID = 0x52;    // 35-byte answer
constexpr uint8_t KX_RF_REQ_SEND = 0x53;   // sends 34 bytes

// The 18-byte record, packed and little-endian whatever the host.
using KxVendorRequest = std::array<uint8_t, 18>;

// Builds a vendor request record: flags 0x00010000, requestType 2, reserved 0.
KxVendorRequest MakeKxVendorRequest(uint8_t request, uint16_t value, uint16_t index);

// One request to the bound driver; the caller holds the box lock of the
// device, or the library lock with the USB slots quiet (the listing).
// Returns 0 or the system error value unchanged; a null handle gives
// KXLIB_ERR_DEVICE_NOT_OPEN at once.  A pending request on an overlapped
// record is waited for.
uint32_t KxUsbIoctl(KxUsbHandle driverHandle, KxUsbOverlapped* overlapped, uint32_t code,
                    const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                    uint32_t* bytesReturned);
