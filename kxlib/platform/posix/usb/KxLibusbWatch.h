// Plugging and pulling of USB devices, heard through libusb's hotplug
// callbacks on a context of its own with a thread that handles its events.
// Internal.
#pragma once

#include <cstdint>

// Starts watching (once): notify(notifyContext) is called on the watch's
// thread after each device that arrived or left.  0, or
// KXLIB_ERR_NOT_SUPPORTED where libusb cannot tell.
uint32_t KxLibusbWatch(void (*notify)(void*), void* notifyContext);

// Stops watching; once it returns, notify runs no more.
void KxLibusbUnwatch();
