// One holder per box on the whole machine.  Who may open the box's usbfs
// node for writing may hold it; the hold is bound to the device itself, not
// to a name that any user could take, and the kernel ends it with the
// holder's process, in whatever namespace that ran.
//
// Two things make the hold: an exclusive lock on the opened node, which
// programs of this library take first, and the claimed interface 0, which
// the kernel gives one opener at a time.  A lock on the node can be taken
// by anyone who may read the node (usbfs nodes are mostly world-readable),
// so a node locked by someone without the interface does not make the box
// busy: the claim decides.
#include <sys/file.h>


#include "kxlib/KxLib.h"
#include "kxlib/platform/posix/usb/KxLibusbDevice.h"

uint32_t KxLibusbHold(KxLibusbView& view) {
    KxLibusbDevice& device = *view.device;
    if (device.holder != nullptr) return device.holder == &view ? 0 : KXLIB_ERR_USB_DEVICE_IS_IN_USE;
    device.nodeLocked = flock(device.node, LOCK_EX | LOCK_NB) == 0;
    if (const uint32_t result = KxLibusbClaim(device)) {
        KxLibusbEndHold(view);
        return result;
    }
    device.holder = &view;
    return 0;
}

// The interface goes back before the lock, so that the next holder finds
// it free.
void KxLibusbEndHold(KxLibusbView& view) {
    KxLibusbDevice& device = *view.device;
    if (device.holder == &view) {
        device.holder = nullptr;
        if (!device.configured) KxLibusbReleaseClaim(device);
    }
    if (device.holder == nullptr && device.nodeLocked) {
        flock(device.node, LOCK_UN);
        device.nodeLocked = false;
    }
}
