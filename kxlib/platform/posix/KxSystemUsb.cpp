// Real boxes on a POSIX system go through libusb.
#include "kxlib/platform/KxSystemUsb.h"

#include "kxlib/platform/posix/usb/KxLibusbDriver.h"

const KxUsbDriverOps* KxSystemUsbDriver() { return KxLibusbDriverOps(); }

void KxSystemUsbDriverRelease() { KxLibusbDriverRelease(); }
