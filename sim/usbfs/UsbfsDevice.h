// One emulated USB device node: answers the usbfs requests that libusb sends
// to /dev/bus/usb/BBB/DDD (claim and release, control URBs submitted, reaped
// and discarded) from a device description and the box model behind it, as
// the kernel would.  Control transfers are answered on a worker of the
// device, so a box that is slow to answer lets libusb's time-out strike and
// the URB be discarded.  Interfaces are claimed per open file: a second
// program claiming a claimed interface is refused (EBUSY).  Thread-safe.
#pragma once

#include <umockdev.h>

#include <condition_variable>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "sim/SimUsbDriver.h"

namespace kxsim {

class UsbfsDevice {
public:
    // `address` is the one the bus gave the device.
    UsbfsDevice(SimUsbDeviceSpec description, uint8_t address);
    ~UsbfsDevice();
    UsbfsDevice(const UsbfsDevice&) = delete;
    UsbfsDevice& operator=(const UsbfsDevice&) = delete;

    // The handler to attach to the device node of a testbed.
    UMockdevIoctlBase* Handler() const { return handler_; }

    // The cable is pulled: requests fail with ENODEV, URBs under way complete
    // with ESHUTDOWN.  A box model that vanishes pulls it too.
    void Unplug();
    bool Present() const;

    struct Urb;

private:
    static gboolean OnIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
    static void OnClientVanished(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);

    // Each answers one request and completes it; called with mutex_ held.
    void Capabilities(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void ConnectInfo(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void Claim(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void Release(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void SetConfiguration(UMockdevIoctlClient* client);
    void Submit(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void Reap(UMockdevIoctlClient* client, UMockdevIoctlData* arg);
    void Discard(UMockdevIoctlClient* client, UMockdevIoctlData* arg);

    void UnplugLocked();
    void RunWorker();

    const SimUsbDeviceSpec description_;
    const uint8_t address_;
    UMockdevIoctlBase* handler_;
    mutable std::mutex mutex_;
    std::condition_variable work_;
    bool present_ = true;
    bool stopping_ = false;
    std::map<unsigned int, UMockdevIoctlClient*> claims_;  // interface -> the open file holding it
    std::list<std::shared_ptr<Urb>> urbs_;                 // submitted, not reaped yet
    std::deque<std::shared_ptr<Urb>> queue_;               // not answered yet
    std::thread worker_;
};

}  // namespace kxsim
