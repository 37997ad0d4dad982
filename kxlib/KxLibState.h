// The library's one state record, its device slots and the frame operations
// that every other piece of KxLib stands on.  Internal: not part of the
// public interface.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "kxlib/KxLib.h"
#include "kxlib/KxUsbDriver.h"
#include "kxlib/platform/KxSerialPort.h"

struct KxNamedMutex;  // kxlib/platform/KxNamedMutex.h
struct KxModule;      // kxlib/platform/KxModule.h

constexpr uint32_t kKxUsbSlotCount = 80;
constexpr uint32_t kKxComSlotCount = 4;
constexpr uint32_t kKxUsbDirectSlotLimit = 72;  // direct devices take slots below this

// The radio scan reply of an interface reached through a VU Vede Vazi.
struct KxRfRecord {
    uint32_t secondVersion;
    uint32_t furtherValue;
    uint32_t firmwareVersion;
    uint32_t serialNumbers[3];
    uint32_t serialExtra;
    char furtherValueText[10];
    char serialTexts[3][10];
    char secondVersionText[42];
    char firmwareText[42];
};

// One device the library can address.  All zero in a free slot; plain data,
// so that a listing can clear it with memset.
struct KxDeviceSlot {
    uint8_t slotIndex;
    uint32_t interfaceIndex;
    KxDeviceSlot* self;
    uint32_t linkKind;
    uint32_t deviceType;
    uint32_t commParam;
    uint32_t (*cancelIo)(void* context, KxUsbHandle handle);
    uint8_t connected;
    KxUsbInterfaceDetail* interfaceDetail;
    uint8_t deviceDescriptor[18];
    uint16_t configWord;
    uint32_t configured;
    uint32_t openBusy;  // changed only by atomic exchange (std::atomic_ref)
    uint32_t opened;
    KxUsbHandle usbHandle;
    KxSerialPort* comHandle;
    KxNamedMutex* instanceMutex;
    char serialText[3][10];
    char firmwareText[42];
    char manufacturerText[25];
    char deviceName[40];  // wide enough for every short name the library sets
    char productText[80];
    uint32_t firmwareVersion;
    uint32_t serialNumbers[3];
    uint32_t serialExtra;
    KxUsbHandle writePipe;
    uint32_t writePipeBound;
    KxUsbHandle readPipe;
    KxUsbOverlapped readOverlapped;  // its event is 0 when none is open (platform/KxEvent.h)
    uint32_t readPipeBound;
    KxCommState commState;
    KxCommTimeouts commTimeouts;
    uint32_t identifyAttempts;
    uint32_t rfModulePresent;
    char rfModuleName[80];
    uint32_t extensionPresent;
    char extensionName[80];
    uint32_t rfInterfaceCount;
    KxRfRecord rfRecord;
    uint32_t rfSubChannel;
    KxDeviceSlot* rfLinkSlot;
    char rfLinkSerialText[12];
    uint32_t linkFirmware;
};

// The process-wide state.  Its locks (the library lock here, the box locks
// of KxBoxLock.h) live as long as the process and need no set-up, so that a
// call made before InitKxLib or racing CloseKxLib never touches a destroyed
// lock.
struct KxLibState {
    KxUsbDeviceSetHandle deviceInfoSet;
    uint32_t usbDeviceCount;  // accessed only through KxUsbDeviceCount()
    const KxUsbDriverOps* usbDriver;  // the bound driver; null when none
    KxModule* driverModule;           // the driver module, if one was loaded
    uint32_t setupApiBound;
    uint32_t usbRefusedCount;  // devices the last listing was not allowed to open
    uint16_t usbRefusedIds[kKxUsbSlotCount][2];  // vendor and product id of the first of them; 0 when unknown
    KxDeviceSlot usbSlots[kKxUsbSlotCount];
    KxDeviceSlot comSlots[kKxComSlotCount];
    uint32_t initBusy;     // changed only by atomic exchange (std::atomic_ref)
    uint32_t initialized;  // read and written atomically (std::atomic_ref)
    uint32_t usbAvailable;
};

KxLibState& KxState();

// The state's usbDeviceCount.  GetKxUsbDeviceCount reads it without the
// library lock, so every read and write goes through this atomic view.
std::atomic_ref<uint32_t> KxUsbDeviceCount();

// The library lock: guards the shared tables (which slots are listed and what
// identifies their devices, the USB list, the driver binding, the users of
// each slot).  Held briefly by the accessors and at the start and end of
// every command; held throughout only by what rewrites or closes slots
// wholesale.  Not recursive: no public operation calls another.  What else
// guards a slot, and the lock order, is in KxBoxLock.h.
class KxLibraryLock {
public:
    KxLibraryLock();
    ~KxLibraryLock();
    KxLibraryLock(const KxLibraryLock&) = delete;
    KxLibraryLock& operator=(const KxLibraryLock&) = delete;

    // For waiting on a condition with the lock released meanwhile.
    std::unique_lock<std::mutex>& Held() { return lock_; }

private:
    std::unique_lock<std::mutex> lock_;
};

// The index of the slot a handle points at: 0..79 the USB slots, 80..83 the
// COM slots; -1 for anything else.  Looks at no slot.
int KxSlotIndexOf(const KxDeviceSlot* handle);

// The slot of an index KxSlotIndexOf gave.
KxDeviceSlot& KxSlotAt(int index);

constexpr int kKxSlotCount = static_cast<int>(kKxUsbSlotCount + kKxComSlotCount);

// 0 when handle is the self of a USB or COM slot; else
// KXLIB_ERR_LIB_IS_NOT_INITIALIZED or KXLIB_ERR_UNKNOWN_DEVICE_HANDLE.  The
// caller holds the library lock, or uses the slot (KxBoxUse), so that no
// listing rewrites it meanwhile.
uint32_t ValidateKxHandle(KxDeviceHandle handle);

// True for a slot of usbSlots (a handle that ValidateKxHandle accepted is a
// USB or a COM slot).
bool KxIsUsbSlot(const KxDeviceSlot* slot);

// Closes one slot: the caller uses it (KxBoxUse), or holds the library lock
// with the slot's group quiet (KxSlotsQuiet).
uint32_t CloseKxDevice(KxDeviceSlot* slot);

// Bit 0: every USB slot, bit 1: every COM slot (library lock held, the
// groups quiet).
uint32_t CloseKxDeviceGroup(uint32_t mask);

// Formats a packed a.b.c.d firmware version as "%d.%02d.%d.%02d".
void FormatKxFirmwareText(uint32_t version, char* text, uint32_t size);

// Formats a serial number as "%8.8X".
void FormatKxSerialText(uint32_t serial, char* text, uint32_t size);
