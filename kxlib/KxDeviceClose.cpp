// Closing a device slot: releases every handle the open acquired and leaves
// the slot's data in place, so that the same handle can be opened again.
#include <atomic>

#include "kxlib/KxBoxLock.h"
#include "kxlib/KxLibState.h"
#include "kxlib/KxUsbLink.h"
#include "kxlib/platform/KxEvent.h"
#include "kxlib/platform/KxNamedMutex.h"
#include "kxlib/platform/KxSerialPort.h"

namespace {

// Keeps the first failure of a close while the remaining steps go on.
void Keep(uint32_t& first, uint32_t result) {
    if (first == 0) first = result;
}

uint32_t CloseComSlot(KxDeviceSlot& slot) {
    if (slot.comHandle == nullptr) return 0;
    const uint32_t error = KxSerialPortClose(slot.comHandle);
    slot.comHandle = nullptr;
    return (error == 0 || error == KX_SYSERR_INVALID_HANDLE) ? 0 : KXLIB_ERR_CLOSE_COM;
}

// One driver request of the close; an unplugged device counts as success.
uint32_t CloseRequest(KxDeviceSlot& slot, KxUsbHandle handle, KxUsbOverlapped* overlapped,
                      uint32_t code) {
    const uint32_t result = KxUsbIoctl(handle, overlapped, code, nullptr, 0, nullptr, 0, nullptr);
    if (result == KXLIB_ERR_DEVICE_NOT_PRESENT) {
        slot.connected = 0;
        return 0;
    }
    return result;
}

// Unbinds both pipes and takes back the configuration.  After the first
// failure no further request is sent to the driver.
uint32_t ReleaseUsbBindings(KxDeviceSlot& slot) {
    if (slot.writePipe != nullptr) {
        if (uint32_t r = CloseRequest(slot, slot.writePipe, nullptr, KX_IOCTL_UNBIND_PIPE); r != 0) return r;
        slot.writePipeBound = 0;
    }
    if (slot.readPipe != nullptr) {
        if (uint32_t r = CloseRequest(slot, slot.readPipe, &slot.readOverlapped, KX_IOCTL_UNBIND_PIPE); r != 0)
            return r;
        slot.readPipeBound = 0;
    }
    if (slot.configured != 0) {
        slot.configured = 0;
        if (uint32_t r = CloseRequest(slot, slot.usbHandle, nullptr, KX_IOCTL_UNCONFIGURE); r != 0) return r;
    }
    return 0;
}

uint32_t CloseUsbHandle(KxUsbHandle& handle) {
    if (handle == nullptr) return 0;
    const KxUsbDriverOps* driver = KxState().usbDriver;
    const uint32_t error = driver != nullptr ? driver->closeHandle(driver->context, handle) : 0;
    handle = nullptr;
    return (error == 0 || error == KX_SYSERR_INVALID_HANDLE) ? 0 : KXLIB_ERR_CLOSE_DEVICE;
}

// A closed pipe is bound no more, even when the driver refused its unbind:
// the next open must not try to unbind a pipe it no longer has.
uint32_t CloseUsbHandles(KxDeviceSlot& slot) {
    uint32_t first = 0;
    if (KxEventClose(slot.readOverlapped) != 0) Keep(first, KXLIB_ERR_CLOSE_DEVICE);
    Keep(first, CloseUsbHandle(slot.writePipe));
    Keep(first, CloseUsbHandle(slot.readPipe));
    Keep(first, CloseUsbHandle(slot.usbHandle));
    slot.writePipeBound = 0;
    slot.readPipeBound = 0;
    return first;
}

// Gives the device's named mutex back.  A mutex that cannot be released
// stays in the slot.
uint32_t ReleaseInstanceMutex(KxDeviceSlot& slot) {
    if (slot.instanceMutex == nullptr) return 0;
    if (uint32_t error = KxNamedMutexRelease(slot.instanceMutex); error != 0)
        return error == KX_SYSERR_NOT_OWNER ? KXLIB_ERR_USB_MUT1 : KXLIB_ERR_USB_MUT2;
    const uint32_t error = KxNamedMutexClose(slot.instanceMutex);
    slot.instanceMutex = nullptr;
    return (error == 0 || error == KX_SYSERR_INVALID_HANDLE) ? 0 : KXLIB_ERR_USB_MUT3;
}

// Even when the driver refuses a request, the handles and the named mutex
// are released: otherwise the device would stay locked against every
// program, this one included, until the process ends.  The first failure is
// the result.
uint32_t CloseUsbSlot(KxDeviceSlot& slot) {
    uint32_t first = ReleaseUsbBindings(slot);
    Keep(first, CloseUsbHandles(slot));
    Keep(first, ReleaseInstanceMutex(slot));
    return first;
}

}  // namespace

uint32_t CloseKxDevice(KxDeviceSlot* slot) {
    if (uint32_t result = ValidateKxHandle(slot); result != 0) return result;
    uint32_t result = 0;
    switch (slot->linkKind) {
        case 0: result = KXLIB_ERR_PORT_NUMBER_IS_NULL; break;
        case KX_LINK_COM: result = CloseComSlot(*slot); break;
        case KX_LINK_USB: result = CloseUsbSlot(*slot); break;
        default: result = KXLIB_ERR_WRONG_PORT; break;
    }
    slot->opened = 0;
    slot->connected = 0;
    slot->linkKind = 0;
    std::atomic_ref<uint32_t>(slot->openBusy).exchange(0);
    return result;
}

uint32_t CloseKxDeviceGroup(uint32_t mask) {
    KxLibState& state = KxState();
    if (std::atomic_ref<uint32_t>(state.initialized).load() == 0) return KXLIB_ERR_LIB_IS_NOT_INITIALIZED;
    uint32_t last = 0;
    auto closeAll = [&last](KxDeviceSlot* slots, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t result = CloseKxDevice(&slots[i]);
            if (result != KXLIB_ERR_UNKNOWN_DEVICE_HANDLE && result != KXLIB_ERR_PORT_NUMBER_IS_NULL &&
                result != 0)
                last = result;
        }
    };
    if (mask & 1u) closeAll(state.usbSlots, kKxUsbSlotCount);
    if (mask & 2u) closeAll(state.comSlots, kKxComSlotCount);
    return last;
}

// Takes the box: a command that runs on it ends first.
extern "C" KXLIB_API uint32_t CloseKxSingleDevice(KxDeviceHandle handle) {
    KxBoxUse box;
    if (const uint32_t taken = box.Take(handle); taken != 0) return taken;
    return CloseKxDevice(handle);
}
