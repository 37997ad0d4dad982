// The box locks, the users of each slot, and waiting for a quiet table.
#include "kxlib/KxBoxLock.h"

#include <array>
#include <condition_variable>

namespace {

// One lock per wire, indexed by the slot of the device that owns the wire.
std::array<std::mutex, kKxSlotCount> gBoxLocks;

// Guarded by the library lock.
std::array<uint32_t, kKxSlotCount> gUsers{};
std::array<uint32_t, 2> gQuietRequests{};  // per group: callers waiting for it or working in it
std::condition_variable gSlotsChanged;

thread_local bool tInsideCommand = false;

uint32_t GroupOf(int index) {
    return index < static_cast<int>(kKxUsbSlotCount) ? kKxUsbSlotGroup : kKxComSlotGroup;
}

uint32_t& QuietRequests(uint32_t group) {
    return gQuietRequests[group == kKxUsbSlotGroup ? 0 : 1];
}

// A box reached by radio uses the wire of its VU Vede Vazi.
int WireOf(int index) {
    const KxDeviceSlot& slot = KxSlotAt(index);
    if (slot.deviceType == KX_TAVO_IF_OVER_RF && slot.rfLinkSlot != nullptr) {
        const int link = KxSlotIndexOf(slot.rfLinkSlot);
        if (link >= 0) return link;
    }
    return index;
}

bool GroupHasUsers(uint32_t group) {
    for (int index = 0; index < kKxSlotCount; ++index) {
        if (GroupOf(index) == group && gUsers[index] != 0) return true;
    }
    return false;
}

}  // namespace

uint32_t KxBoxUse::Take(KxDeviceHandle handle) {
    KxLibraryLock lock;
    return TakeLocked(lock, KxSlotIndexOf(handle), true);
}

uint32_t KxBoxUse::TakeSlot(KxDeviceSlot& slot) {
    KxLibraryLock lock;
    return TakeLocked(lock, KxSlotIndexOf(&slot), false);
}

uint32_t KxBoxUse::TakeLocked(KxLibraryLock& lock, int index, bool validate) {
    // Checked before any wait: a listing or close may be waiting for the very
    // command this thread runs.
    if (tInsideCommand) return KXLIB_ERR_THREAD_IS_RUNNING;
    if (index >= 0) {
        // A listing or close that waits for the table to fall quiet goes first.
        gSlotsChanged.wait(lock.Held(), [index] { return QuietRequests(GroupOf(index)) == 0; });
    }
    if (validate) {
        const uint32_t valid = ValidateKxHandle(index >= 0 ? &KxSlotAt(index) : nullptr);
        if (valid != 0) return valid;
    } else if (std::atomic_ref<uint32_t>(KxState().initialized).load() == 0) {
        return KXLIB_ERR_LIB_IS_NOT_INITIALIZED;
    }
    index_ = index;
    gUsers[index] += 1;
    std::mutex& box = gBoxLocks[WireOf(index)];
    lock.Held().unlock();  // the box lock comes first in the lock order
    box_ = std::unique_lock(box);
    tInsideCommand = true;
    return 0;
}

void KxBoxUse::Release() {
    if (index_ < 0) return;
    box_.unlock();
    tInsideCommand = false;
    KxLibraryLock lock;
    if (--gUsers[index_] == 0) gSlotsChanged.notify_all();
    index_ = -1;
}

KxSlotsQuiet::KxSlotsQuiet(KxLibraryLock& lock, uint32_t groups) : groups_(groups) {
    for (uint32_t group : {kKxUsbSlotGroup, kKxComSlotGroup}) {
        if (groups_ & group) QuietRequests(group) += 1;
    }
    gSlotsChanged.wait(lock.Held(), [this] {
        return !((groups_ & kKxUsbSlotGroup) && GroupHasUsers(kKxUsbSlotGroup)) &&
               !((groups_ & kKxComSlotGroup) && GroupHasUsers(kKxComSlotGroup));
    });
}

KxSlotsQuiet::~KxSlotsQuiet() {
    for (uint32_t group : {kKxUsbSlotGroup, kKxComSlotGroup}) {
        if (groups_ & group) QuietRequests(group) -= 1;
    }
    gSlotsChanged.notify_all();
}

uint32_t KxSlotUsers(const KxDeviceSlot& slot) {
    const int index = KxSlotIndexOf(&slot);
    return index >= 0 ? gUsers[index] : 0;
}

bool KxInsideCommand() { return tInsideCommand; }
