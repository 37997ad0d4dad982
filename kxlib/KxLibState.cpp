// The library's one state record, its lock, start and shutdown, handle
// validation and the small text formats shared by the openers.
#include "kxlib/KxLibState.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "kxlib/KxBoxLock.h"
#include "kxlib/KxNoThrow.h"
#include "kxlib/KxUsbBinding.h"
#include "kxlib/KxUsbChange.h"

namespace {

KxLibState gState;  // zero-initialised before any code runs

// Made on first use and never destroyed, so a call made before InitKxLib or
// after CloseKxLib (also while the process ends) never meets a destroyed
// lock.  Not a constinit global: a mutex is not constant-initialised on
// every system's threads library.
std::mutex& LibraryMutex() {
    static std::mutex* const mutex = new std::mutex;
    return *mutex;
}

std::atomic_ref<uint32_t> InitBusy() { return std::atomic_ref<uint32_t>(gState.initBusy); }
std::atomic_ref<uint32_t> Initialized() { return std::atomic_ref<uint32_t>(gState.initialized); }

bool IsInitialized() { return Initialized().load() != 0; }

// Clears the state from deviceInfoSet up to initBusy.  The device count is
// cleared through its atomic view: GetKxUsbDeviceCount may read it meanwhile.
void ClearStartedState() {
    static_assert(offsetof(KxLibState, deviceInfoSet) == 0 &&
                  offsetof(KxLibState, usbDeviceCount) < offsetof(KxLibState, usbDriver));
    gState.deviceInfoSet = nullptr;
    KxUsbDeviceCount().store(0);
    auto* rest = reinterpret_cast<unsigned char*>(&gState) + offsetof(KxLibState, usbDriver);
    std::memset(rest, 0, offsetof(KxLibState, initBusy) - offsetof(KxLibState, usbDriver));
}

// Fills the state of a freshly started library; the caller owns initBusy.
uint32_t StartLibrary() {
    KxLibraryLock lock;
    ClearStartedState();
    const KxUsbDriverOps* driver = KxBindUsbDriver(gState);
    uint32_t result = 0;
    if (driver != nullptr) {
        for (KxDeviceSlot& slot : gState.usbSlots) slot.cancelIo = driver->cancel;
        gState.usbAvailable = 1;
        gState.setupApiBound = 1;
    } else {
        gState.usbAvailable = 0;
        gState.setupApiBound = 0;
        result = KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS;
    }
    KxUsbChangeBegin(driver);
    Initialized().store(1);
    return result;
}

// Frees the interface details a USB listing left (an over-radio slot shares
// its link's block and frees nothing).
void FreeInterfaceDetails() {
    for (KxDeviceSlot& slot : gState.usbSlots) {
        if (slot.deviceType != KX_TAVO_IF_OVER_RF) std::free(slot.interfaceDetail);
        slot.interfaceDetail = nullptr;
    }
}

// A start that failed half-way: what was bound goes again, and the next
// InitKxLib starts afresh instead of waiting for ever.
void ForgetHalfStart() noexcept {
    try {
        KxLibraryLock lock;
        KxUnbindUsbDriver(gState);
    } catch (...) {
        // the driver stays bound; the next start binds one anew
    }
    InitBusy().exchange(0);
}

uint32_t DestroyDeviceSet() {
    if (gState.deviceInfoSet == nullptr) return 0;
    const KxUsbDriverOps* driver = gState.usbDriver;
    if (driver == nullptr) return KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS;
    if (driver->destroyDeviceSet(driver->context, gState.deviceInfoSet) != 0)
        return KXLIB_ERR_DESTROY_DEVICE_LIST;
    gState.deviceInfoSet = nullptr;
    return 0;
}

}  // namespace

KxLibState& KxState() { return gState; }

std::atomic_ref<uint32_t> KxUsbDeviceCount() { return std::atomic_ref<uint32_t>(gState.usbDeviceCount); }

KxLibraryLock::KxLibraryLock() : lock_(LibraryMutex()) {}
KxLibraryLock::~KxLibraryLock() = default;

int KxSlotIndexOf(const KxDeviceSlot* handle) {
    const auto address = reinterpret_cast<uintptr_t>(handle);
    auto indexIn = [address](const KxDeviceSlot* first, uint32_t count) -> int {
        const auto start = reinterpret_cast<uintptr_t>(first);
        if (address < start || address - start >= count * sizeof(KxDeviceSlot)) return -1;
        const uintptr_t offset = address - start;
        return offset % sizeof(KxDeviceSlot) == 0 ? static_cast<int>(offset / sizeof(KxDeviceSlot)) : -1;
    };
    if (const int usb = indexIn(gState.usbSlots, kKxUsbSlotCount); usb >= 0) return usb;
    const int com = indexIn(gState.comSlots, kKxComSlotCount);
    return com >= 0 ? static_cast<int>(kKxUsbSlotCount) + com : -1;
}

KxDeviceSlot& KxSlotAt(int index) {
    return index < static_cast<int>(kKxUsbSlotCount) ? gState.usbSlots[index]
                                                     : gState.comSlots[index - kKxUsbSlotCount];
}

// Every slot's self is its own address or null, so a handle is valid when it
// points at a slot whose self is set: the same answer as a search through
// every slot, without reading the others.
uint32_t ValidateKxHandle(KxDeviceHandle handle) {
    if (!IsInitialized()) return KXLIB_ERR_LIB_IS_NOT_INITIALIZED;
    const int index = KxSlotIndexOf(handle);
    if (index < 0 || KxSlotAt(index).self != handle) return KXLIB_ERR_UNKNOWN_DEVICE_HANDLE;
    return 0;
}

bool KxIsUsbSlot(const KxDeviceSlot* slot) {
    return slot >= gState.usbSlots && slot < gState.usbSlots + kKxUsbSlotCount;
}

void FormatKxFirmwareText(uint32_t version, char* text, uint32_t size) {
    if (text == nullptr || size == 0) return;
    std::snprintf(text, size, "%d.%02d.%d.%02d", static_cast<int>(version >> 24),
                  static_cast<int>((version >> 16) & 0xFF), static_cast<int>((version >> 8) & 0xFF),
                  static_cast<int>(version & 0xFF));
}

void FormatKxSerialText(uint32_t serial, char* text, uint32_t size) {
    if (text == nullptr || size == 0) return;
    std::snprintf(text, size, "%8.8X", static_cast<unsigned>(serial));
}

extern "C" KXLIB_API uint32_t GetKxLibVersion(void) { return KXLIB_VERSION; }

extern "C" KXLIB_API uint32_t InitKxLib(void) {
    // The first caller initialises; a caller arriving meanwhile waits until
    // that has finished.  Should a CloseKxLib release initBusy while a caller
    // waits, the waiter claims it and initialises anew instead of waiting
    // for ever.
    while (InitBusy().exchange(1) != 0) {
        if (IsInitialized()) return KXLIB_ERR_LIB_IS_INITIALIZED;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    try {
        return StartLibrary();
    } catch (...) {
        const uint32_t failure = KxFailureOfException();
        ForgetHalfStart();
        return failure;
    }
}

// Waits for the commands that run to end: it closes every slot and clears
// the tables they use.
extern "C" KXLIB_API uint32_t CloseKxLib(void) try {
    if (KxInsideCommand()) return KXLIB_ERR_THREAD_IS_RUNNING;
    KxLibraryLock lock;
    if (!IsInitialized()) return KXLIB_ERR_LIB_IS_NOT_INITIALIZED;
    KxSlotsQuiet quiet(lock, kKxAllSlotGroups);
    if (!IsInitialized()) return KXLIB_ERR_LIB_IS_NOT_INITIALIZED;  // closed by another caller meanwhile
    if (uint32_t result = CloseKxDeviceGroup(kKxAllSlotGroups); result != 0) return result;
    FreeInterfaceDetails();
    const uint32_t result = DestroyDeviceSet();
    KxUsbChangeEnd();
    KxUnbindUsbDriver(gState);
    gState.setupApiBound = 0;
    gState.usbAvailable = 0;
    Initialized().store(0);
    InitBusy().exchange(0);
    return result;
} catch (...) {
    return KxFailureOfException();
}

extern "C" KXLIB_API uint32_t IsKxLibInit(void) {
    return IsInitialized() ? KXLIB_ERR_LIB_IS_INITIALIZED : KXLIB_ERR_LIB_IS_NOT_INITIALIZED;
}

extern "C" KXLIB_API uint32_t GetKxUsbDeviceCount(void) {
    return KxUsbDeviceCount().load();
}

extern "C" KXLIB_API KxDeviceHandle GetKxUsbDeviceHandle(uint32_t index) try {
    KxLibraryLock lock;
    const uint32_t slotIndex = index & 0xFF;  // only the low byte counts
    if (gState.usbAvailable != 1 || slotIndex >= kKxUsbSlotCount) return nullptr;
    KxDeviceSlot& slot = gState.usbSlots[slotIndex];
    return slot.self == &slot ? &slot : nullptr;
} catch (...) {
    return nullptr;  // the lock failed
}

// Closes a box only once the command that runs on it has ended.
extern "C" KXLIB_API uint32_t CloseAllKxDevices(void) try {
    if (KxInsideCommand()) return KXLIB_ERR_THREAD_IS_RUNNING;
    KxLibraryLock lock;
    KxSlotsQuiet quiet(lock, kKxAllSlotGroups);
    return CloseKxDeviceGroup(kKxAllSlotGroups);
} catch (...) {
    return KxFailureOfException();
}
