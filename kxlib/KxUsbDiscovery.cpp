// InitKxUsbDeviceList: the walk over the driver's device interfaces that fills
// the USB slots with what each device reports about itself.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "kxlib/KxBoxLock.h"
#include "kxlib/KxNoThrow.h"
#include "kxlib/KxUsbChange.h"
#include "kxlib/KxUsbDiscovery.h"
#include "kxlib/KxUsbLink.h"

namespace {

constexpr KxGuid kInterfaceClass = KX_DEVICE_INTERFACE_GUID_INIT;
constexpr uint8_t kDeviceDescriptorType = 1;
constexpr uint8_t kStringDescriptorType = 3;
constexpr uint32_t kStringReadLength = 255;
constexpr uint32_t kFirmwareTextLength = 15;
constexpr uint32_t kFirmwareVersionOffset = 16;  // characters 17..20 of string descriptor 4
constexpr uint32_t kFirstScannedLinkFirmware = 0x002C0000;  // 0.44: links older than this have no radio scan

// A radio slot shares its link's detail block and never frees it.
void FreeInterfaceDetail(KxDeviceSlot& slot) {
    if (slot.deviceType != KX_TAVO_IF_OVER_RF) {
        std::free(slot.interfaceDetail);
    }
    slot.interfaceDetail = nullptr;
}

}  // namespace

void KxClearUsbSlot(KxDeviceSlot& slot) {
    FreeInterfaceDetail(slot);
    std::memset(&slot, 0, sizeof slot);
}

namespace {

bool AnyUsbSlotOpenBusy() {
    for (KxDeviceSlot& slot : KxState().usbSlots) {
        if (std::atomic_ref<uint32_t>(slot.openBusy).load() != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The list of an earlier listing is destroyed first, so none is left behind.
uint32_t KxTakeDeviceInterfaceSet() {
    KxLibState& state = KxState();
    const KxUsbDriverOps* driver = state.usbDriver;
    if (driver == nullptr) {
        return KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS;
    }
    if (state.deviceInfoSet != nullptr) {
        driver->destroyDeviceSet(driver->context, state.deviceInfoSet);
        state.deviceInfoSet = nullptr;
    }
    KxUsbDeviceSetHandle set = nullptr;
    const uint32_t result = driver->getClassDevs(driver->context, &kInterfaceClass,
                                                 KX_DIGCF_PRESENT | KX_DIGCF_DEVICEINTERFACE, &set);
    if (result != 0 || set == nullptr) {
        return KXLIB_ERR_DEVICE_NOT_FOUND;
    }
    state.deviceInfoSet = set;
    return 0;
}

void KxPrepareUsbSlot(KxDeviceSlot& slot, uint32_t slotIndex, uint32_t memberIndex) {
    slot.slotIndex = static_cast<uint8_t>(slotIndex);
    slot.interfaceIndex = memberIndex;
    slot.self = &slot;
    slot.linkKind = KX_LINK_USB;
    slot.configWord = 0;
    slot.configured = 0;
    slot.writePipeBound = 0;
    slot.readPipeBound = 0;
    slot.rfModulePresent = 0;
    slot.extensionPresent = 0;
    KxCopyText(slot.rfModuleName, kKxNoModuleText);
    KxCopyText(slot.extensionName, kKxNoModuleText);
}

uint32_t KxFetchInterfaceDetail(KxDeviceSlot& slot, uint32_t memberIndex) {
    KxLibState& state = KxState();
    const KxUsbDriverOps* driver = state.usbDriver;
    if (state.deviceInfoSet == nullptr) {
        return KXLIB_ERR_INVALID_FUNCTION_PARAM;
    }
    if (driver == nullptr) {
        return KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS;
    }
    FreeInterfaceDetail(slot);
    KxUsbInterfaceData data{};
    data.cbSize = sizeof data;
    uint32_t result = driver->enumInterfaces(driver->context, state.deviceInfoSet, &kInterfaceClass, memberIndex, &data);
    if (result == KX_SYSERR_NO_MORE_ITEMS) {
        return KXLIB_ERR_NO_SUCH_DEVICE_INSTANCE;
    }
    if (result != 0) {
        return result;
    }
    uint32_t needed = 0;
    driver->getInterfaceDetail(driver->context, state.deviceInfoSet, &data, nullptr, 0, &needed);
    if (needed == 0) {
        return KXLIB_ERR_FAILED;
    }
    // One byte more than asked for, zero, so the path is always terminated.
    const size_t blockSize = (needed > sizeof(KxUsbInterfaceDetail) ? needed : sizeof(KxUsbInterfaceDetail)) + 1;
    auto* detail = static_cast<KxUsbInterfaceDetail*>(std::calloc(1, blockSize));
    if (detail == nullptr) {
        return KXLIB_ERR_NO_MEMORY;
    }
    detail->cbSize = 5;
    result = driver->getInterfaceDetail(driver->context, state.deviceInfoSet, &data, detail, needed, nullptr);
    if (result != 0) {
        std::free(detail);
        return result;
    }
    slot.interfaceDetail = detail;
    return 0;
}

namespace {

uint32_t ReadDescriptor(KxDeviceSlot& slot, uint8_t type, uint8_t index, uint8_t* target, uint32_t length) {
    if (slot.usbHandle == nullptr) {
        return KXLIB_ERR_WRONG_USB_HANDLE;
    }
    const uint8_t request[8] = {0, 0, 0, 0, type, index, 0, 0};
    uint32_t bytes = 0;
    return KxUsbIoctl(slot.usbHandle, nullptr, KX_IOCTL_GET_DESCRIPTOR, request, sizeof request, target, length,
                      &bytes);
}

// A text that needs more than size bytes with its terminator reads as "".
template <uint32_t N>
uint32_t ReadStringDescriptor(KxDeviceSlot& slot, uint8_t index, char (&field)[N], uint32_t size = N) {
    static_assert(N > 0);
    uint8_t descriptor[kStringReadLength] = {};
    const uint32_t result = ReadDescriptor(slot, kStringDescriptorType, index, descriptor, sizeof descriptor);
    if (result == 0) {
        UsbStringToText(descriptor, field, size < N ? size : N);
    }
    return result;
}

// Splits string descriptor 4 into the firmware text and the packed version.
void TakeFirmwareVersion(KxDeviceSlot& slot) {
    slot.firmwareVersion = KxLoadLe32(reinterpret_cast<const uint8_t*>(slot.firmwareText + kFirmwareVersionOffset));
    slot.firmwareText[kFirmwareTextLength] = '\0';
    slot.linkFirmware = slot.firmwareVersion;
}

// Device descriptor and string descriptors 3, 4, 2, 1, 5; the first failing
// read ends it, the later fields stay empty.
uint32_t ReadDeviceDescriptors(KxDeviceSlot& slot) {
    uint32_t result = ReadDescriptor(slot, kDeviceDescriptorType, 0, slot.deviceDescriptor, sizeof slot.deviceDescriptor);
    if (result != 0 || (result = ReadStringDescriptor(slot, 3, slot.serialText[0])) != 0) {
        return result;
    }
    slot.serialNumbers[0] = HexTextToNumber(slot.serialText[0]);
    if ((result = ReadStringDescriptor(slot, 4, slot.firmwareText)) != 0) {
        return result;
    }
    TakeFirmwareVersion(slot);
    if ((result = ReadStringDescriptor(slot, 2, slot.productText)) != 0 ||
        (result = ReadStringDescriptor(slot, 1, slot.manufacturerText)) != 0) {
        return result;
    }
    slot.rfSubChannel = 1;
    return ReadStringDescriptor(slot, 5, slot.deviceName, kKxUsbDeviceNameSize);
}

// A VU Vede Vazi: scanned for interfaces unless its firmware is older than
// 0.44.  Returns the number of slots the scan filled after it.
uint32_t ScanRadioLink(KxDeviceSlot& link, uint32_t lastSlot) {
    link.rfInterfaceCount = 0;
    if ((link.firmwareVersion & 0xFFFF0000u) < kFirstScannedLinkFirmware) {
        link.rfSubChannel = 1;
        link.rfInterfaceCount = 1;
        return 0;
    }
    ListKxRfInterfaces(link.slotIndex, lastSlot);
    return link.rfInterfaceCount;
}

// A device the system refuses this user is counted apart, with its ids, so
// that the user can be told which device wants a udev rule.
void NoteRefusedDevice(const KxDeviceSlot& slot) {
    KxLibState& state = KxState();
    const KxUsbDriverOps* driver = state.usbDriver;
    if (state.usbRefusedCount < kKxUsbSlotCount) {
        uint16_t* ids = state.usbRefusedIds[state.usbRefusedCount];
        if (driver->pathIds == nullptr ||
            driver->pathIds(driver->context, slot.interfaceDetail->devicePath, &ids[0], &ids[1]) != 0) {
            ids[0] = ids[1] = 0;  // not known; never an earlier listing's
        }
    }
    ++state.usbRefusedCount;
}

// Opens one listed device.
uint32_t OpenListedDevice(KxDeviceSlot& slot) {
    const uint32_t result = KxOpenUsbPath(slot, false, &slot.usbHandle);
    if (result == KX_SYSERR_ACCESS_DENIED) NoteRefusedDevice(slot);
    return result;
}

// Counts an opened device, reads it and decides its type.  *scanned receives
// the number of radio slots that follow it.
uint32_t ReadUsbDevice(KxDeviceSlot& slot, uint32_t lastSlot, uint32_t* scanned) {
    KxUsbDeviceCount().fetch_add(1);
    uint32_t result = ReadDeviceDescriptors(slot);
    if (result != 0) {
        return result;
    }
    slot.deviceType = KxDeviceTypeOfName(slot.deviceName);
    if (slot.deviceType == KX_TAVO_RF_DATA_LINK) {
        *scanned = ScanRadioLink(slot, lastSlot);
    }
    return 0;
}

}  // namespace

KxListedDevice KxListUsbDevice(KxDeviceSlot& slot, uint32_t lastSlot) {
    KxListedDevice listed;
    if ((listed.result = OpenListedDevice(slot)) != 0) {
        KxClearUsbSlot(slot);
        return listed;
    }
    listed.listed = true;
    listed.result = ReadUsbDevice(slot, lastSlot, &listed.scanned);
    CloseKxDevice(&slot);  // the listing leaves no handle open
    return listed;
}

namespace {

// Direct devices take the slots below kKxUsbDirectSlotLimit; a scan's slots
// follow their link, so the 80 slots always suffice.
uint32_t WalkDeviceInterfaces() {
    KxLibState& state = KxState();
    uint32_t result = 0;
    uint32_t memberIndex = 0;
    for (uint32_t j = 0; j < kKxUsbDirectSlotLimit; ++memberIndex) {
        KxDeviceSlot& slot = state.usbSlots[j];
        KxPrepareUsbSlot(slot, j, memberIndex);
        if (KxFetchInterfaceDetail(slot, memberIndex) != 0) {
            KxClearUsbSlot(slot);
            return memberIndex > 0 ? 0 : KXLIB_ERR_DEVICE_NOT_FOUND;
        }
        // A device that cannot be opened is not counted and gives its slot
        // to the next: the listed devices stay slots 0 to count - 1, as
        // callers walk them.
        const KxListedDevice listed = KxListUsbDevice(slot, kKxUsbSlotCount - 1);
        result = listed.result;
        if (listed.listed) {
            j += 1 + listed.scanned;
        }
    }
    return result;
}

}  // namespace

// Runs under the library lock: it rewrites every USB slot, which the
// accessors, GetKxUsbDeviceHandle and every command's start read.  It begins
// once no command uses a USB slot; a device found open then refuses it.
uint32_t InitKxUsbDeviceList(void) try {
    if (KxInsideCommand()) {
        return KXLIB_ERR_THREAD_IS_RUNNING;
    }
    KxLibraryLock lock;
    KxLibState& state = KxState();
    if (state.usbAvailable != 1) {
        return KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED;
    }
    KxSlotsQuiet quiet(lock, kKxUsbSlotGroup);
    if (state.usbAvailable != 1) {  // closed meanwhile
        return KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED;
    }
    if (AnyUsbSlotOpenBusy()) {
        return KXLIB_ERR_SOME_DEVICES_ARE_OPEN;
    }
    uint32_t result = CloseKxDeviceGroup(kKxUsbSlotGroup);
    if (result != 0) {
        return result;
    }
    KxUsbChangeWatch();  // from here on no plugging goes unnoticed; a driver that cannot tell is fine
    if ((result = KxTakeDeviceInterfaceSet()) != 0) {
        return result;
    }
    for (KxDeviceSlot& slot : state.usbSlots) {
        KxClearUsbSlot(slot);
    }
    KxUsbDeviceCount().store(0);
    state.usbRefusedCount = 0;
    return WalkDeviceInterfaces();
} catch (...) {
    return KxFailureOfException();  // the devices listed so far stay listed
}

uint32_t GetKxUsbRefusedCount(void) try {
    KxLibraryLock lock;
    const KxLibState& state = KxState();
    return state.usbAvailable == 1 ? state.usbRefusedCount : 0;
} catch (...) {
    return 0;  // the lock failed
}

uint32_t GetKxUsbRefusedIds(uint32_t index, uint16_t* vendorId, uint16_t* productId) {
    KxLibraryLock lock;
    const KxLibState& state = KxState();
    if (std::atomic_ref<const uint32_t>(state.initialized).load() == 0) {
        return KXLIB_ERR_LIB_IS_NOT_INITIALIZED;
    }
    if (state.usbAvailable != 1) {
        return KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED;
    }
    if (vendorId == nullptr || productId == nullptr) {
        return KXLIB_ERR_INVALID_PARAM;
    }
    if (index >= state.usbRefusedCount || index >= kKxUsbSlotCount) {
        return KXLIB_ERR_WRONG_DEVICE_NUMBER;
    }
    *vendorId = state.usbRefusedIds[index][0];
    *productId = state.usbRefusedIds[index][1];
    return *vendorId == 0 && *productId == 0 ? KXLIB_ERR_NOT_SUPPORTED : 0;
}

uint32_t GetKxUsbDeviceIds(KxDeviceHandle handle, uint16_t* vendorId, uint16_t* productId) {
    KxLibraryLock lock;
    if (const uint32_t valid = ValidateKxHandle(handle)) {
        return valid;
    }
    if (!KxIsUsbSlot(handle)) {
        return KXLIB_ERR_DEVICE_NOT_SUPPORTET;
    }
    if (vendorId == nullptr || productId == nullptr) {
        return KXLIB_ERR_INVALID_PARAM;
    }
    const uint8_t* descriptor = handle->deviceDescriptor;  // idVendor at 8, idProduct at 10, little-endian
    *vendorId = static_cast<uint16_t>(descriptor[8] | descriptor[9] << 8);
    *productId = static_cast<uint16_t>(descriptor[10] | descriptor[11] << 8);
    return 0;
}
