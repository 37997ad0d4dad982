// The library's result for a libusb error.  Internal.
#pragma once

#include <cstdint>

// 0 for success (any value >= 0), else the row of the libusb error; an error
// without a row gives KXLIB_ERR_FAILED.
uint32_t KxLibusbResult(int libusbError);
