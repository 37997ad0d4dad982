// The USB driver table on libusb-1.0: real boxes on Linux.  Lists the USB
// devices whose vendor:product id is in the id table (KxUsbIds.h), sorted by
// bus and port path, with their usbfs node (/dev/bus/usb/BBB/DDD) as device
// path.  Internal.
#pragma once

#include "kxlib/KxUsbDriver.h"

// The table; the same one for the life of the process.
const KxUsbDriverOps* KxLibusbDriverOps();

// Lets go of the libusb context of the last listing (devices still open keep
// theirs until they are closed).
void KxLibusbDriverRelease();
