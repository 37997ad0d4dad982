// OpenKxUsbDevice: takes a listed USB slot to an open device (held as its one
// owner, control handle, both pipes bound, configured, identified).  Every
// failure closes the slot again through CloseKxDevice, so nothing stays held.
#include <atomic>
#include <cstdio>

#include "kxlib/KxBoxLock.h"
#include "kxlib/KxCommandLink.h"
#include "kxlib/KxNoThrow.h"
#include "kxlib/KxUsbDiscovery.h"
#include "kxlib/KxUsbLink.h"
#include "kxlib/platform/KxEvent.h"
#include "kxlib/platform/KxNamedMutex.h"

namespace {

constexpr uint32_t kConfigurationRecordSize = 260;
constexpr uint32_t kConfigurationMaxTransfer = 0x1000;
constexpr uint32_t kDriverVersionReplySize = 12;
constexpr uint32_t kPipeEventWaitMs = 100;
constexpr uint8_t kIdentifyRequest = 0xF0;
constexpr uint16_t kIdentifySubCommand = 2;
constexpr uint8_t kIdentityMarker = 0xFD;
constexpr uint32_t kIdentifyReplyLength = 14;

bool IsOpenableType(uint32_t type) {
    return type == KX_TAVO_IF_USB || type == KX_TAVO_IF_OVER_RF || type == KX_TAVO_IO_EXTENSION ||
           type == KX_TAVO_RF_DATA_LINK;
}

// The name of the device's mutex: a link and the interfaces behind it share one.
void FormatMutexName(const KxDeviceSlot& slot, char* name, size_t size) {
    switch (slot.deviceType) {
    case KX_TAVO_IF_USB:
        std::snprintf(name, size, "KX_TAVO_IF_USB_%s", slot.serialText[0]);
        break;
    case KX_TAVO_IO_EXTENSION:
        std::snprintf(name, size, "KX_TAVO_IO_EXTENSION_%s", slot.serialText[0]);
        break;
    case KX_TAVO_RF_DATA_LINK:
        std::snprintf(name, size, "KX_TAVO_RF_DATA_LINK_%s", slot.serialText[0]);
        break;
    case KX_TAVO_IF_OVER_RF:
        std::snprintf(name, size, "KX_TAVO_RF_DATA_LINK_%s", slot.rfLinkSerialText);
        break;
    default:
        std::snprintf(name, size, "KX_TAVO_UNKNOWN_%s", slot.serialText[0]);
        break;
    }
}

uint32_t ClaimInstanceMutex(KxDeviceSlot& slot) {
    char name[64];
    FormatMutexName(slot, name, sizeof name);
    uint32_t systemError = 0;
    slot.instanceMutex = KxNamedMutexCreate(name, &systemError);
    if (slot.instanceMutex != nullptr) {
        return 0;
    }
    return systemError == KX_SYSERR_ALREADY_EXISTS ? KXLIB_ERR_USB_DEVICE_IS_IN_USE : KXLIB_ERR_USB_MUT0;
}

// Opens one handle of the device path; a failed open means the device is gone.
uint32_t OpenDeviceHandle(KxDeviceSlot& slot, bool overlapped, KxUsbHandle* handle) {
    const uint32_t result = KxOpenUsbPath(slot, overlapped, handle);
    if (result == KXLIB_ERR_WRONG_PATHNAME || result == KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED) {
        return result;
    }
    if (result != 0) {
        slot.connected = 0;
        return KXLIB_ERR_DEVICE_NOT_FOUND;
    }
    return 0;
}

// Makes this open the device's one owner and opens its control handle.  A
// driver that can holds the device itself (a real box: by its device node,
// which only who may open it can hold); else the named mutex does.
uint32_t HoldDevice(KxDeviceSlot& slot) {
    const KxUsbDriverOps* driver = KxState().usbDriver;
    uint32_t result = 0;
    if (driver->holdDevice == nullptr && (result = ClaimInstanceMutex(slot)) != 0) {
        return result;
    }
    if (slot.usbHandle == nullptr && (result = OpenDeviceHandle(slot, false, &slot.usbHandle)) != 0) {
        return result;
    }
    return driver->holdDevice != nullptr ? driver->holdDevice(driver->context, slot.usbHandle) : 0;
}

uint32_t Request(KxUsbHandle handle, KxUsbOverlapped* overlapped, uint32_t code, const void* input = nullptr,
                 uint32_t inputSize = 0, void* output = nullptr, uint32_t outputSize = 0) {
    uint32_t bytes = 0;
    return KxUsbIoctl(handle, overlapped, code, input, inputSize, output, outputSize, &bytes);
}

// Bindings left from an earlier open are released first.
uint32_t ReleaseOldBindings(KxDeviceSlot& slot) {
    if (slot.writePipeBound) {
        slot.writePipeBound = 0;
        if (const uint32_t result = Request(slot.writePipe, nullptr, KX_IOCTL_UNBIND_PIPE)) {
            return result;
        }
    }
    if (slot.readPipeBound) {
        slot.readPipeBound = 0;
        return Request(slot.readPipe, &slot.readOverlapped, KX_IOCTL_UNBIND_PIPE);
    }
    return 0;
}

uint32_t Configure(KxDeviceSlot& slot) {
    uint8_t record[kConfigurationRecordSize] = {};
    record[0] = static_cast<uint8_t>(slot.configWord);
    record[1] = static_cast<uint8_t>(slot.configWord >> 8);
    record[2] = 1;
    record[8] = static_cast<uint8_t>(kConfigurationMaxTransfer);
    record[9] = static_cast<uint8_t>(kConfigurationMaxTransfer >> 8);
    const uint32_t result = Request(slot.usbHandle, nullptr, KX_IOCTL_CONFIGURE, record, sizeof record);
    if (result != 0 && result != KXLIB_ERR_ALREADY_CONFIGURED) {
        return result;
    }
    slot.configured = 1;
    return 0;
}

// Configure, unconfigure and configure again, so the device starts from a
// fresh configuration whatever an earlier owner left.
uint32_t Reconfigure(KxDeviceSlot& slot) {
    uint32_t result = 0;
    if (!slot.configured && (result = Configure(slot)) != 0) {
        return result;
    }
    result = Request(slot.usbHandle, nullptr, KX_IOCTL_UNCONFIGURE);
    slot.configured = 0;
    return result != 0 ? result : Configure(slot);
}

void CloseReadPipe(KxDeviceSlot& slot) {
    KxCloseUsbHandle(&slot.readPipe);
    KxEventClose(slot.readOverlapped);
}

uint32_t CheckDriverVersion(KxDeviceSlot& slot) {
    uint8_t reply[kDriverVersionReplySize] = {};
    const uint32_t result = Request(slot.usbHandle, nullptr, KX_IOCTL_GET_DRIVER_VERSION, nullptr, 0, reply, sizeof reply);
    if (result != 0) {
        return result;
    }
    return (reply[0] | reply[1] << 8) == KX_USB_DRIVER_VERSION ? 0 : KXLIB_ERR_VERSION_MISMATCH;
}

uint32_t OpenReadPipe(KxDeviceSlot& slot) {
    uint32_t result = OpenDeviceHandle(slot, true, &slot.readPipe);
    if (result != 0) {
        return result;
    }
    if (KxEventCreate(slot.readOverlapped) != 0) {
        CloseReadPipe(slot);
        return KXLIB_ERR_NO_MEMORY;
    }
    slot.readOverlapped.offset = 0;
    slot.readOverlapped.offsetHigh = 0;
    if ((result = CheckDriverVersion(slot)) != 0) {
        CloseReadPipe(slot);
    }
    return result;
}

uint32_t OpenPipes(KxDeviceSlot& slot) {
    uint32_t result = 0;
    if (slot.writePipe == nullptr && (result = OpenDeviceHandle(slot, false, &slot.writePipe)) != 0) {
        return result;
    }
    return slot.readPipe == nullptr ? OpenReadPipe(slot) : 0;
}

// Reset goes straight to the driver, not through KxUsbIoctl; a pending reset
// is waited for like any other request.
uint32_t ResetPipe(KxUsbHandle pipe, KxUsbOverlapped* overlapped) {
    const KxUsbDriverOps* driver = KxState().usbDriver;
    if (pipe == nullptr) {
        return KXLIB_ERR_DEVICE_NOT_OPEN;
    }
    if (driver == nullptr) {
        return KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED;
    }
    uint32_t bytes = 0;
    uint32_t result =
        driver->ioControl(driver->context, pipe, KX_IOCTL_RESET_PIPE, nullptr, 0, nullptr, 0, &bytes, overlapped);
    if (result == KX_SYSERR_IO_PENDING && overlapped != nullptr) {
        result = driver->waitOverlapped(driver->context, pipe, overlapped, &bytes);
    }
    return result;
}

// Waits up to 100 ms for the read pipe's event and resets it.
uint32_t WaitReadEvent(KxDeviceSlot& slot) {
    return KxEventWait(slot.readOverlapped, kPipeEventWaitMs);
}

struct Endpoints {
    uint8_t out;
    uint8_t in;
};

Endpoints EndpointsOf(const KxDeviceSlot& slot) {
    constexpr Endpoints kFirst{0x01, 0x81};
    constexpr Endpoints kSecond{0x02, 0x82};
    const uint32_t firmware = slot.firmwareVersion & 0xFFFF0000u;
    switch (slot.deviceType) {
    case KX_TAVO_IF_OVER_RF:
        return kSecond;
    case KX_TAVO_RF_DATA_LINK:
        return firmware < 0x00180000u || firmware == 0x002A0000u ? kFirst : kSecond;  // below 0.24, or 0.42
    default:
        return kFirst;
    }
}

uint32_t BindWritePipe(KxDeviceSlot& slot, uint8_t endpoint) {
    if (slot.writePipeBound) {
        return 0;
    }
    if (const uint32_t result = Request(slot.writePipe, nullptr, KX_IOCTL_BIND_PIPE, &endpoint, 1)) {
        return result;
    }
    slot.writePipeBound = 1;
    return ResetPipe(slot.writePipe, nullptr);
}

// Binding and reset of the read pipe each complete by signalling its event.
uint32_t BindReadPipe(KxDeviceSlot& slot, uint8_t endpoint) {
    if (slot.readPipeBound) {
        return 0;
    }
    uint32_t result = Request(slot.readPipe, &slot.readOverlapped, KX_IOCTL_BIND_PIPE, &endpoint, 1);
    if (result != 0) {
        return result;
    }
    slot.readPipeBound = 1;
    if ((result = WaitReadEvent(slot)) != 0 || (result = ResetPipe(slot.readPipe, &slot.readOverlapped)) != 0) {
        return result;
    }
    return WaitReadEvent(slot);
}

void SetSerialNumber(KxDeviceSlot& slot, uint32_t index, uint32_t serial) {
    slot.serialNumbers[index] = serial;
    FormatKxSerialText(serial, slot.serialText[index], sizeof slot.serialText[index]);
}

// The device's identity; a reply without its marker leaves zero serial
// numbers, a short one fails the open.  The numbers are part of the slot's
// identity, which the accessors read under the library lock.
uint32_t Identify(KxDeviceSlot& slot) {
    uint8_t reply[kIdentifyReplyLength] = {};
    const uint32_t result = KxVendorIn(slot, kIdentifyRequest, kIdentifySubCommand, 0, reply);
    if (result != 0) {
        return result;
    }
    const bool answered = reply[0] == kIdentityMarker;
    KxLibraryLock lock;
    for (uint32_t i = 0; i < 3; ++i) {
        SetSerialNumber(slot, i, answered ? KxLoadLe32(reply + 1 + 4 * i) : 0);
    }
    slot.serialExtra = answered ? reply[13] : 0;
    return 0;
}

uint32_t OpenSteps(KxDeviceSlot& slot) {
    if (!IsOpenableType(slot.deviceType)) {
        return KXLIB_ERR_DEVICE_NOT_SUPPORTET;
    }
    if (std::atomic_ref<uint32_t>(slot.openBusy).exchange(1) != 0) {
        return KXLIB_ERR_DEVICE_IS_OPEN;
    }
    if (KxState().usbAvailable != 1 || KxState().usbDriver == nullptr) {
        return KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED;
    }
    // From here on the slot counts as a USB link, so that a failure's close
    // releases whatever was acquired.
    slot.linkKind = KX_LINK_USB;
    uint32_t result = HoldDevice(slot);
    if (result != 0) {
        return result;
    }
    slot.connected = 1;
    const Endpoints endpoints = EndpointsOf(slot);
    if ((result = ReleaseOldBindings(slot)) != 0 || (result = Reconfigure(slot)) != 0 ||
        (result = OpenPipes(slot)) != 0 || (result = BindWritePipe(slot, endpoints.out)) != 0 ||
        (result = BindReadPipe(slot, endpoints.in)) != 0) {
        return result;
    }
    slot.opened = 1;
    return slot.deviceType == KX_TAVO_IF_OVER_RF ? 0 : Identify(slot);
}

// A pipe that is not bound is closed here, so the slot's close unbinds only
// what was bound.
void DropUnboundPipes(KxDeviceSlot& slot) {
    if (slot.writePipe != nullptr && !slot.writePipeBound) {
        KxCloseUsbHandle(&slot.writePipe);
    }
    if (slot.readPipe != nullptr && !slot.readPipeBound) {
        CloseReadPipe(slot);
    }
}

}  // namespace

// Holds the device's box, not the library lock: opening one box lets the
// others work.
uint32_t OpenKxUsbDevice(KxDeviceHandle handle) try {
    KxBoxUse box;
    const uint32_t valid = box.Take(handle);
    if (valid != 0) {
        return valid;
    }
    // A serial device's handle is refused without touching its open port.
    if (!KxIsUsbSlot(handle)) {
        return KXLIB_ERR_DEVICE_NOT_SUPPORTET;
    }
    uint32_t result = 0;
    try {
        result = OpenSteps(*handle);
    } catch (...) {
        result = KxFailureOfException();  // what the steps took goes as after any failed step
    }
    if (result != 0) {
        DropUnboundPipes(*handle);
        CloseKxDevice(handle);
    }
    return result;
} catch (...) {
    return KxFailureOfException();  // the lock, or giving back what the steps took, failed
}
