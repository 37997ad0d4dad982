// The serial link's frame transport: one frame written, one reply of known
// length read.  Callers hold the box (KxBoxUse).  Internal.
#pragma once

#include <cstdint>

#include "kxlib/KxLib.h"

// Writes count bytes in one write call: 0 or KXLIB_ERR_WRITE_COM.
uint32_t KxComWrite(KxDeviceHandle handle, uint32_t count, const uint8_t* bytes);

// Reads exactly count bytes in timeoutMs / 200 attempts (one when 0):
// 0, KXLIB_ERR_READ_COM, KXLIB_ERR_READ_COM_NOTHING or KXLIB_ERR_READ_COM_NUMBER.
uint32_t KxComRead(KxDeviceHandle handle, uint32_t count, uint8_t* buffer, uint32_t timeoutMs);
