// Read-only accessors of a device slot.  They never fail loudly: an invalid
// handle gives null, 0, or (for the type) KXLIB_ERR_UNKNOWN_DEVICE_HANDLE.
#include "kxlib/KxLibState.h"

namespace {

// What `read` takes from the slot of a valid handle, else `none`; under the
// library lock.  Should the lock fail, `none` too: nothing is thrown.
template <typename T, typename Read>
T FromSlot(KxDeviceHandle handle, T none, Read read) noexcept {
    try {
        KxLibraryLock lock;
        return ValidateKxHandle(handle) == 0 ? read(*handle) : none;
    } catch (...) {
        return none;
    }
}

}  // namespace

extern "C" KXLIB_API uint32_t GetKxDeviceTyp(KxDeviceHandle handle) {
    return FromSlot<uint32_t>(handle, KXLIB_ERR_UNKNOWN_DEVICE_HANDLE,
                              [](const KxDeviceSlot& slot) { return slot.deviceType; });
}

extern "C" KXLIB_API const char* GetKxSerialNumberText(KxDeviceHandle handle) {
    return FromSlot<const char*>(handle, nullptr, [](const KxDeviceSlot& slot) { return slot.serialText[0]; });
}

extern "C" KXLIB_API const char* GetKxFirmwareText(KxDeviceHandle handle) {
    return FromSlot<const char*>(handle, nullptr, [](const KxDeviceSlot& slot) { return slot.firmwareText; });
}

extern "C" KXLIB_API uint32_t GetKxFirmware(KxDeviceHandle handle) {
    return FromSlot<uint32_t>(handle, 0, [](const KxDeviceSlot& slot) { return slot.firmwareVersion; });
}

extern "C" KXLIB_API const char* GetKxDeviceName(KxDeviceHandle handle) {
    return FromSlot<const char*>(handle, nullptr, [](const KxDeviceSlot& slot) { return slot.deviceName; });
}
