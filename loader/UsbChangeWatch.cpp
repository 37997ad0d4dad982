#include "loader/UsbChangeWatch.h"

#include "kxlib/KxLib.h"

UsbChangeWatch::UsbChangeWatch(std::function<void()> changed) : changed_(std::move(changed)) {}

UsbChangeWatch::~UsbChangeWatch() { Stop(); }

bool UsbChangeWatch::Start() {
    if (thread_.joinable()) return true;
    // The library counts changes from the first call on: this one, so that a
    // box plugged in before the thread runs is not missed.
    uint32_t seen = 0;
    const uint32_t result = WaitKxUsbChange(&seen, 0);
    if (result != 0 && result != KXLIB_ERR_TIMEOUT) return false;  // the driver cannot tell
    stop_ = false;
    thread_ = std::thread([this, seen] { Watch(seen); });
    return true;
}

void UsbChangeWatch::Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void UsbChangeWatch::Watch(uint32_t seen) {
    while (!stop_) {
        const uint32_t result = WaitKxUsbChange(&seen, static_cast<uint32_t>(kInterval.count()));
        if (result == 0) pending_ = true;
        if (result != 0 && result != KXLIB_ERR_TIMEOUT) return;  // the driver cannot tell, or the library is gone
        if (pending_ && !stop_) changed_();
    }
}
