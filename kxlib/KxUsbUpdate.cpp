// UpdateKxUsbDeviceList: the USB list brought up to date while boxes stay
// open and work.  Unlike a new listing it leaves every slot of a present
// device alone, frees the slots of devices that went away once nobody uses
// them, and lists the devices plugged in since in free slots.
#include <atomic>
#include <string>
#include <vector>

#include "kxlib/KxBoxLock.h"
#include "kxlib/KxUsbChange.h"
#include "kxlib/KxUsbDiscovery.h"

namespace {

// A VU Vede Vazi finds at most 8 interfaces; they take the slots after it.
constexpr uint32_t kRadioSlots = 8;

const char* PathOf(const KxDeviceSlot& slot) {
    return slot.interfaceDetail != nullptr ? slot.interfaceDetail->devicePath : "";
}

bool IsFree(const KxDeviceSlot& slot) { return slot.self == nullptr; }

// A slot that owns a device: a listed device on its own port, not one of the
// interfaces a VU Vede Vazi reaches.
bool OwnsDevice(const KxDeviceSlot& slot) {
    return !IsFree(slot) && slot.deviceType != KX_TAVO_IF_OVER_RF && slot.interfaceDetail != nullptr;
}

bool InUse(KxDeviceSlot& slot) {
    return KxSlotUsers(slot) != 0 || std::atomic_ref<uint32_t>(slot.openBusy).load() != 0;
}

// The slots of the device in usbSlots[first]: it, and after a VU Vede Vazi
// the interfaces it reaches.
uint32_t DeviceSlotCount(uint32_t first) {
    const KxDeviceSlot* slots = KxState().usbSlots;
    uint32_t count = 1;
    while (first + count < kKxUsbSlotCount && slots[first + count].rfLinkSlot == &slots[first] &&
           !IsFree(slots[first + count])) {
        ++count;
    }
    return count;
}

// Frees the slots of each device that is no longer present, unless one of
// them is open or a command uses it.
void FreeDevicesGone(const std::vector<std::string>& present) {
    KxDeviceSlot* slots = KxState().usbSlots;
    for (uint32_t first = 0; first < kKxUsbSlotCount; ++first) {
        if (!OwnsDevice(slots[first])) continue;
        bool stillThere = false;
        for (const std::string& path : present) stillThere = stillThere || path == PathOf(slots[first]);
        const uint32_t count = DeviceSlotCount(first);
        bool used = false;
        for (uint32_t i = first; i < first + count; ++i) used = used || InUse(slots[i]);
        if (stillThere || used) continue;
        // The link's detail block goes last: its radio slots only share it.
        for (uint32_t i = first + count; i-- > first;) KxClearUsbSlot(slots[i]);
    }
}

bool Listed(const std::string& path) {
    for (const KxDeviceSlot& slot : KxState().usbSlots) {
        if (OwnsDevice(slot) && path == PathOf(slot)) return true;
    }
    return false;
}

// The first free slot for a direct device, preferring one with room for a
// VU Vede Vazi's interfaces after it.  Sets lastSlot to the last free slot of
// that run (at most 8 after it).  False when every direct slot is taken.
bool FindFreeSlot(uint32_t& slotIndex, uint32_t& lastSlot) {
    const KxDeviceSlot* slots = KxState().usbSlots;
    bool found = false;
    for (uint32_t j = 0; j < kKxUsbDirectSlotLimit; ++j) {
        if (!IsFree(slots[j])) continue;
        uint32_t last = j;
        while (last + 1 < kKxUsbSlotCount && last - j < kRadioSlots && IsFree(slots[last + 1])) ++last;
        if (!found || last - j > lastSlot - slotIndex) {
            slotIndex = j;
            lastSlot = last;
            found = true;
        }
        if (last - j == kRadioSlots) break;
    }
    return found;
}

uint32_t HighestListedSlot() {
    const KxDeviceSlot* slots = KxState().usbSlots;
    for (uint32_t i = kKxUsbSlotCount; i-- > 0;) {
        if (!IsFree(slots[i])) return i + 1;
    }
    return 0;
}

struct AddedHandles {
    KxDeviceHandle* handles;
    uint32_t capacity;
    uint32_t count = 0;

    void Add(KxDeviceSlot& slot) {
        if (handles != nullptr && count < capacity) handles[count] = &slot;
        ++count;
    }
};

// Lists the device of interface `memberIndex`, whose detail `probe` holds,
// in a free slot.
void ListNewDevice(KxDeviceSlot& probe, uint32_t memberIndex, AddedHandles& added) {
    uint32_t j = 0;
    uint32_t lastSlot = 0;
    if (!FindFreeSlot(j, lastSlot)) {
        KxClearUsbSlot(probe);  // no room: it waits for a slot to come free
        return;
    }
    KxDeviceSlot& slot = KxState().usbSlots[j];
    KxPrepareUsbSlot(slot, j, memberIndex);
    slot.interfaceDetail = probe.interfaceDetail;
    probe.interfaceDetail = nullptr;
    const KxListedDevice listed = KxListUsbDevice(slot, lastSlot);
    if (!listed.listed) return;
    for (uint32_t i = j; i <= j + listed.scanned; ++i) added.Add(KxState().usbSlots[i]);
}

}  // namespace

// Runs under the library lock, as a listing does, but does not wait for the
// running commands: it writes only free slots and frees only slots that no
// command uses, and a command must take the library lock to start.
uint32_t UpdateKxUsbDeviceList(KxDeviceHandle* added, uint32_t capacity, uint32_t* addedCount) {
    AddedHandles handles{added, capacity};
    if (addedCount != nullptr) *addedCount = 0;
    if (KxInsideCommand()) return KXLIB_ERR_THREAD_IS_RUNNING;
    KxLibraryLock lock;
    KxLibState& state = KxState();
    if (state.usbAvailable != 1) return KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED;
    KxUsbChangeWatch();  // as a full listing: from here on no plugging goes unnoticed
    if (const uint32_t result = KxTakeDeviceInterfaceSet(); result != 0) return result;

    std::vector<std::string> present;
    std::vector<KxDeviceSlot> probes;
    for (uint32_t member = 0;; ++member) {
        KxDeviceSlot probe{};
        if (KxFetchInterfaceDetail(probe, member) != 0) break;
        present.emplace_back(PathOf(probe));
        probes.push_back(probe);
    }
    FreeDevicesGone(present);
    state.usbRefusedCount = 0;
    for (uint32_t member = 0; member < probes.size(); ++member) {
        if (Listed(present[member])) {
            KxClearUsbSlot(probes[member]);
        } else {
            ListNewDevice(probes[member], member, handles);
        }
    }
    KxUsbDeviceCount().store(HighestListedSlot());
    if (addedCount != nullptr) *addedCount = handles.count;
    return 0;
}
