// USB devices plugged in and pulled out, as the bound driver tells of them:
// the change count behind WaitKxUsbChange.  It has a lock of its own, apart
// from the library lock, so that a watcher waits while another thread
// downloads.  Internal.
#pragma once

#include <cstdint>

#include "kxlib/KxUsbDriver.h"

// InitKxLib: the driver whose changes count from now on (null: no USB).
void KxUsbChangeBegin(const KxUsbDriverOps* driver);

// CloseKxLib, while the driver is still bound: stops the driver's watch and
// wakes every waiter.
void KxUsbChangeEnd();

// Has the driver watch from now on, unless it does already: 0, or
// KXLIB_ERR_NOT_SUPPORTED when the driver cannot tell.  A listing calls it
// before it asks for the devices, so no change after the listing is missed.
uint32_t KxUsbChangeWatch();
