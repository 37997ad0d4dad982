// Hears of USB boxes plugged in and pulled out, on a thread of its own
// (WaitKxUsbChange takes no library lock, so it hears them during a download
// too), and tells the window: `changed` runs on the watching thread after
// each change, and again every interval until the window has taken it.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

class UsbChangeWatch {
public:
    // Also the longest a Stop waits for the thread.
    static constexpr std::chrono::milliseconds kInterval{100};

    explicit UsbChangeWatch(std::function<void()> changed);
    ~UsbChangeWatch();  // stops the watching
    UsbChangeWatch(const UsbChangeWatch&) = delete;
    UsbChangeWatch& operator=(const UsbChangeWatch&) = delete;

    // Starts watching; false when the bound driver cannot tell of changes.
    // The watching ends by itself when the library closes.
    bool Start();
    void Stop();
    // The window has taken the last change: no more reminders until the next.
    void Taken() { pending_ = false; }

private:
    void Watch(uint32_t seen);

    std::function<void()> changed_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> pending_{false};
    std::thread thread_;
};
