// GetKxUsbDevicePresent: whether a listed USB device is still plugged in,
// asked of the driver, never of the device.
#include "kxlib/KxBoxLock.h"
#include "kxlib/KxLibState.h"
#include "kxlib/KxNoThrow.h"

// Holds the box: the device's handle belongs to the command that runs on it,
// so a question waits for that command to end.
extern "C" KXLIB_API uint32_t GetKxUsbDevicePresent(KxDeviceHandle handle) try {
    KxBoxUse box;
    if (const uint32_t valid = box.Take(handle)) return valid;
    if (!KxIsUsbSlot(handle)) return KXLIB_ERR_DEVICE_NOT_SUPPORTET;
    const KxLibState& state = KxState();
    const KxUsbDriverOps* driver = state.usbDriver;
    if (state.usbAvailable != 1 || driver == nullptr) return KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED;
    if (driver->devicePresent == nullptr) return KXLIB_ERR_NOT_SUPPORTED;
    // An open device is asked about by its handle, which stays with the
    // device it opened; a listed one by its path.  A radio slot shares its
    // link's path and opens a handle of the link.
    const char* path = handle->interfaceDetail != nullptr ? handle->interfaceDetail->devicePath : nullptr;
    if (handle->usbHandle == nullptr && path == nullptr) return KXLIB_ERR_WRONG_PATHNAME;
    const uint32_t result =
        driver->devicePresent(driver->context, handle->usbHandle, handle->usbHandle != nullptr ? nullptr : path);
    if (result == KXLIB_ERR_DEVICE_NOT_PRESENT) handle->connected = 0;
    return result;
} catch (...) {
    return KxFailureOfException();
}
