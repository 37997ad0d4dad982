// The libusb backend's view of one device.  On Linux a second usbfs open of a
// device cannot use the interface the first one claimed, so the three handles
// the library opens on a device path (control, write pipe, read pipe) are
// views of one libusb device handle, which lives as long as any of them.
// Internal.
#pragma once

#include <libusb.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "kxlib/KxUsbDriver.h"

// A libusb context; a listing makes a fresh one, so it sees the devices
// plugged in now.  Devices opened from it keep it alive.
struct KxLibusbContext {
    libusb_context* context = nullptr;
    KxLibusbContext() = default;
    KxLibusbContext(const KxLibusbContext&) = delete;
    KxLibusbContext& operator=(const KxLibusbContext&) = delete;
    ~KxLibusbContext();
};

// The time-out record of the device: two u32; the second is the wait limit
// of one control transfer in milliseconds.
using KxLibusbTimeouts = std::array<uint8_t, 8>;
constexpr uint32_t kKxLibusbDefaultWaitMs = 5000;

struct KxLibusbView;

struct KxLibusbDevice {
    // Held around each request on the device: requests to one device pass
    // one at a time, those to other devices go side by side.
    std::mutex requests;
    std::shared_ptr<KxLibusbContext> context;
    int node = -1;                           // the usbfs node, opened by the backend for reading and writing
    libusb_device_handle* handle = nullptr;  // libusb's handle over `node`
    bool claimed = false;     // configuration 1 active and interface 0 claimed
    bool configured = false;  // as the driver interface tells it: configure without unconfigure
    const KxLibusbView* holder = nullptr;  // the view that holds the device (KxLibusbHold)
    bool nodeLocked = false;  // the exclusive lock on `node` is ours
    uint32_t boundPipes = 0;  // views bound to an endpoint
    KxLibusbTimeouts timeouts{};

    KxLibusbDevice(std::shared_ptr<KxLibusbContext> owner, int openedNode, libusb_device_handle* opened);
    KxLibusbDevice(const KxLibusbDevice&) = delete;
    KxLibusbDevice& operator=(const KxLibusbDevice&) = delete;
    // Releases the interface (a detached kernel driver comes back) and closes
    // the node, which ends its lock.
    ~KxLibusbDevice();

    // The wait limit for a control transfer; 0 in the record means the default.
    unsigned int WaitMs() const;
};

// One handle of the driver interface.
struct KxLibusbView {
    std::shared_ptr<KxLibusbDevice> device;
    bool overlapped = false;
    uint8_t endpoint = 0;  // bound endpoint, 0 when none
};

// Configuration 1 and interface 0 claimed for the device, unless they are: 0
// or a result code (KXLIB_ERR_USB_DEVICE_IS_IN_USE when another program has
// claimed it).
uint32_t KxLibusbClaim(KxLibusbDevice& device);
// Gives the interface back: 0 or a result code.
uint32_t KxLibusbReleaseClaim(KxLibusbDevice& device);

// Makes the view the device's one holder on the whole machine: 0, or
// KXLIB_ERR_USB_DEVICE_IS_IN_USE while another view, of this process or
// another, holds it, or another program has claimed its interface.
uint32_t KxLibusbHold(KxLibusbView& view);
// Ends the view's hold, if it has one.
void KxLibusbEndHold(KxLibusbView& view);

// The buffers and outcome of one I/O control request.
struct KxLibusbRequest {
    const uint8_t* input;
    uint32_t inputSize;
    uint8_t* output;
    uint32_t outputSize;
    uint32_t bytes = 0;  // bytes returned
};

// Carries out one I/O control code on a view: 0 or a result code.
uint32_t KxLibusbIoControl(KxLibusbView& view, uint32_t code, KxLibusbRequest& request);
