// Opening and closing handles on a USB device path through the bound driver.
#include "kxlib/KxUsbDiscovery.h"

// Clears the output handle first, so every failure leaves it null; on success the bound driver
// fills it from the slot's device path.
uint32_t KxOpenUsbPath(const KxDeviceSlot& slot, bool overlapped, KxUsbHandle* handle) {
    *handle = nullptr;
    const KxUsbDriverOps* driver = KxState().usbDriver;
    if (driver == nullptr) {
        return KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED;
    }
    if (slot.interfaceDetail == nullptr) {
        return KXLIB_ERR_WRONG_PATHNAME;
    }
    return driver->openPath(driver->context, slot.interfaceDetail->devicePath, overlapped ? 1 : 0, handle);
}

void KxCloseUsbHandle(KxUsbHandle* handle) {
    const KxUsbDriverOps* driver = KxState().usbDriver;
    // Closes only a non-null handle while a driver is bound, yet always nulls it, so a second call
    // does nothing.
    if (*handle != nullptr && driver != nullptr) {
        driver->closeHandle(driver->context, *handle);
    }
    *handle = nullptr;
}
