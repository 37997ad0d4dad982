/*
 * Hears USB plugging and pulling on a libusb context separate from the driver's, with one thread
 * looping libusb_handle_events until its stopping flag is set. KxLibusbWatch builds a Watch,
 * registers OnHotplug with the Watch as user data, starts the thread and only then publishes it in
 * gWatch. KxLibusbUnwatch takes the Watch out under gWatchMutex, and Destroy stops the thread,
 * deregisters the callback and exits the context. A second KxLibusbWatch while one runs returns 0
 * and keeps the first notify.
 */
#include "kxlib/platform/posix/usb/KxLibusbWatch.h"

#include <libusb.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "kxlib/KxLib.h"

namespace {

struct Watch {
    libusb_context* context = nullptr;
    libusb_hotplug_callback_handle callback = 0;
    std::thread events;
    std::atomic<bool> stopping{false};
    void (*notify)(void*) = nullptr;
    void* notifyContext = nullptr;
};

std::mutex gWatchMutex;  // guards gWatch: starting and stopping
Watch* gWatch = nullptr;

// Runs on the events thread for each arrival and departure of any device; nothing is filtered.
int OnHotplug(libusb_context*, libusb_device*, libusb_hotplug_event, void* self) {
    const Watch& watch = *static_cast<Watch*>(self);
    watch.notify(watch.notifyContext);
    return 0;  // stay registered
}

// The flag is checked only between calls; a blocked libusb_handle_events returns on an event or an
// interrupt.
void HandleEvents(Watch& watch) {
    while (!watch.stopping.load()) libusb_handle_events(watch.context);
}

void Destroy(Watch* watch) {
    if (watch->events.joinable()) {
        // The flag is set before the interrupt so the woken loop sees it and ends.
        watch->stopping.store(true);
        libusb_interrupt_event_handler(watch->context);
        watch->events.join();
    }
    // Destroy also tears down a half-built watch: no thread or a zero callback means those steps
    // are skipped.
    if (watch->callback != 0) libusb_hotplug_deregister_callback(watch->context, watch->callback);
    if (watch->context != nullptr) libusb_exit(watch->context);
    delete watch;
}

}  // namespace

uint32_t KxLibusbWatch(void (*notify)(void*), void* notifyContext) {
    std::lock_guard lock(gWatchMutex);
    if (gWatch != nullptr) return 0;
    if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) == 0) return KXLIB_ERR_NOT_SUPPORTED;
    auto* watch = new Watch;
    watch->notify = notify;
    watch->notifyContext = notifyContext;
    const auto events =
        static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
    if (libusb_init(&watch->context) != 0 ||
        libusb_hotplug_register_callback(watch->context, events, static_cast<libusb_hotplug_flag>(0),
                                         LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                                         LIBUSB_HOTPLUG_MATCH_ANY, OnHotplug, watch, &watch->callback) != 0) {
        Destroy(watch);
        return KXLIB_ERR_NOT_SUPPORTED;
    }
    watch->events = std::thread(HandleEvents, std::ref(*watch));
    gWatch = watch;
    return 0;
}

void KxLibusbUnwatch() {
    Watch* watch = nullptr;
    {
        std::lock_guard lock(gWatchMutex);
        watch = gWatch;
        gWatch = nullptr;
    }
    // Destroy, which joins the thread, runs outside gWatchMutex.
    if (watch != nullptr) Destroy(watch);
}
