// Real boxes on Windows would need a backend on WinUSB; until one exists the
// system offers no driver, and KXLIB_USB_DRIVER=sim still works.
#include "kxlib/platform/KxSystemUsb.h"

const KxUsbDriverOps* KxSystemUsbDriver() { return nullptr; }

void KxSystemUsbDriverRelease() {}
