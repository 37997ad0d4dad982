// Who may touch a device slot, and when.  Internal.
//
// Three things keep the library's callers apart:
//
// - The library lock (KxLibraryLock) guards the shared tables: which slots
//   are listed and what identifies their devices (self, type, names, serial
//   numbers, firmware, the radio record and link), the USB list, the driver
//   binding, and the users of each slot below.  The accessors hold it
//   briefly, every command at its start and its end.  Held throughout only by
//   what rewrites or closes slots wholesale (InitKxLib, CloseKxLib,
//   CloseAllKxDevices, the USB listing): they change the table every caller
//   reads, and callers must not see it half rewritten.
//
// - A box lock per wire: each COM port, each USB device.  A box reached by
//   radio shares the lock of its VU Vede Vazi, whose wire it uses.  A command,
//   an open or a download holds it for all its exchanges with the box; it
//   guards the slot's connection (port, driver handles and pipes, bindings,
//   configuration, named mutex, link kind, opened, connected).  Requests of
//   one box never interleave, and boxes on different wires run side by side.
//
// - Slot users: a command counts itself as a user of its slot (under the
//   library lock) before it waits for the box, and stops counting once done.
//   Whatever closes or rewrites slots first waits until the slots it touches
//   have no user, and keeps new users waiting until it is done (KxSlotsQuiet):
//   no slot is closed or rewritten under a running command.
//
// Who writes what: a slot's identity only with the library lock and the box
// lock held, or with its group quiet; its connection only with the box lock
// held, or with its group quiet.  So readers need one of the two.
//
// Lock order: box lock, then library lock, never the reverse.  A thread holds
// at most one box: a command, listing or close asked for by a thread that
// runs one already (from a download's progress callback) is refused with
// KXLIB_ERR_THREAD_IS_RUNNING instead of waiting for itself.
#pragma once

#include <cstdint>
#include <mutex>

#include "kxlib/KxLibState.h"

// Slot groups, as the mask of CloseKxDeviceGroup.
constexpr uint32_t kKxUsbSlotGroup = 1;
constexpr uint32_t kKxComSlotGroup = 2;
constexpr uint32_t kKxAllSlotGroups = kKxUsbSlotGroup | kKxComSlotGroup;

// One command's use of one box: its slot counted as used, and the box lock of
// its wire held, until Release or the end of the object.
class KxBoxUse {
public:
    KxBoxUse() = default;
    ~KxBoxUse() { Release(); }
    KxBoxUse(const KxBoxUse&) = delete;
    KxBoxUse& operator=(const KxBoxUse&) = delete;

    // Validates the handle, then waits for its box.  0, the code of
    // ValidateKxHandle, or KXLIB_ERR_THREAD_IS_RUNNING.
    uint32_t Take(KxDeviceHandle handle);

    // The same for a slot that need not be valid yet (the serial open fills
    // a COM slot): only the library must be initialised.
    uint32_t TakeSlot(KxDeviceSlot& slot);

    void Release();

private:
    uint32_t TakeLocked(KxLibraryLock& lock, int index, bool validate);

    int index_ = -1;
    std::unique_lock<std::mutex> box_;
};

// Under the library lock, for what closes or rewrites the slots of `groups`:
// waits (the lock released meanwhile) until none of them has a user, and
// keeps new users waiting until the object ends.
class KxSlotsQuiet {
public:
    KxSlotsQuiet(KxLibraryLock& lock, uint32_t groups);
    ~KxSlotsQuiet();
    KxSlotsQuiet(const KxSlotsQuiet&) = delete;
    KxSlotsQuiet& operator=(const KxSlotsQuiet&) = delete;

private:
    uint32_t groups_;
};

// How many commands use the slot now, waiting for its box or working with it
// (library lock held).
uint32_t KxSlotUsers(const KxDeviceSlot& slot);

// True when this thread runs a command on a box now.
bool KxInsideCommand();
