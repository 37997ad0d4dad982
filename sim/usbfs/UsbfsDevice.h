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
#include <vector>

#include "sim/SimUsbDriver.h"
#include "sim/usbfs/UsbfsControl.h"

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

    // The control requests the device received, in order.
    std::vector<ControlSetup> Received() const;

    // Fault: after `skip` more control transfers to the host with `request`
    // have passed, the next `count` deliver at most `keep` bytes of their
    // data, as a device that sent fewer.
    void DeliverFewer(uint8_t request, uint32_t keep, uint32_t count = 1, uint32_t skip = 0);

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
    std::vector<ControlSetup> received_;
    struct Cut {
        uint8_t request;
        uint32_t keep;
        uint32_t count;
        uint32_t skip;
    };
    std::vector<Cut> cuts_;
    void CutLocked(const ControlSetup& setup, std::vector<uint8_t>& data);
    std::thread worker_;
};

}  // namespace kxsim
