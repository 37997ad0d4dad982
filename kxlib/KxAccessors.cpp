// Read-only accessors of a device slot.  They never fail loudly: an invalid
// handle gives null, 0, or (for the type) KXLIB_ERR_UNKNOWN_DEVICE_HANDLE.
#include "kxlib/KxLibState.h"

namespace {

// The slot behind a valid handle, else null.  Caller holds the library lock.
const KxDeviceSlot* ValidSlot(KxDeviceHandle handle) {
    return ValidateKxHandle(handle) == 0 ? handle : nullptr;
}

}  // namespace

extern "C" KXLIB_API uint32_t GetKxDeviceTyp(KxDeviceHandle handle) {
    KxLibraryLock lock;
    const KxDeviceSlot* slot = ValidSlot(handle);
    return slot != nullptr ? slot->deviceType : KXLIB_ERR_UNKNOWN_DEVICE_HANDLE;
}

extern "C" KXLIB_API const char* GetKxSerialNumberText(KxDeviceHandle handle) {
    KxLibraryLock lock;
    const KxDeviceSlot* slot = ValidSlot(handle);
    return slot != nullptr ? slot->serialText[0] : nullptr;
}

extern "C" KXLIB_API const char* GetKxFirmwareText(KxDeviceHandle handle) {
    KxLibraryLock lock;
    const KxDeviceSlot* slot = ValidSlot(handle);
    return slot != nullptr ? slot->firmwareText : nullptr;
}

extern "C" KXLIB_API uint32_t GetKxFirmware(KxDeviceHandle handle) {
    KxLibraryLock lock;
    const KxDeviceSlot* slot = ValidSlot(handle);
    return slot != nullptr ? slot->firmwareVersion : 0;
}

extern "C" KXLIB_API const char* GetKxDeviceName(KxDeviceHandle handle) {
    KxLibraryLock lock;
    const KxDeviceSlot* slot = ValidSlot(handle);
    return slot != nullptr ? slot->deviceName : nullptr;
}
