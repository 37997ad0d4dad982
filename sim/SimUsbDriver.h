// The simulated USB driver: an implementation of the driver interface of
// kxlib/KxUsbDriver.h over a set of devices that a test (or the driver module)
// builds.  Each device has a path, device and string descriptors, and a
// VendorTarget behind it that answers the vendor requests.  The driver keeps
// the state a kernel driver keeps (configuration, pipe bindings, time-out) and
// can unplug a device at any moment, after which every request on it answers
// KXLIB_ERR_DEVICE_NOT_PRESENT.  Thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kxlib/KxUsbDriver.h"
#include "sim/BoxTypes.h"
#include "sim/VendorTarget.h"

namespace kxsim {

// Everything the driver offers about one device.
struct SimUsbDeviceSpec {
    std::string path;                         // device path; empty: "/sim/usb/<n>"
    bool openable = true;                     // false: the path exists, opens fail
    std::vector<uint8_t> deviceDescriptor;    // 18 bytes
    std::vector<uint8_t> configuration;       // configuration descriptor with its interfaces; empty: a box's (usbfs emulation)
    std::map<uint8_t, std::u16string> strings;  // string descriptors by index
    std::shared_ptr<VendorTarget> target;     // answers the vendor requests
};

// The descriptor texts of a device of the box family.
struct SimUsbIdentity {
    std::string deviceName;     // string descriptor 5, decides the device type
    std::string serialText;     // string descriptor 3, e.g. "12AB34CD"
    std::string firmwareText;   // first 15 characters of string descriptor 4
    uint32_t firmwareVersion;   // packed a.b.c.d, in characters 17..20 of descriptor 4
    std::string product = "Tavo";              // string descriptor 2
    std::string manufacturer = "Dorvan GmbH";  // string descriptor 1
};

// A device description with the standard device descriptor and the string
// descriptors of `identity`.
SimUsbDeviceSpec MakeSimUsbDevice(const SimUsbIdentity& identity, std::shared_ptr<VendorTarget> target);

// A device description for a box of the given identity: its device name, product
// and manufacturer texts, "%8.8X" of its first serial number, and its
// firmware version as text and packed.
SimUsbDeviceSpec MakeSimUsbDevice(const BoxIdentity& identity, std::shared_ptr<VendorTarget> target);

// The UTF-16 characters of an 8-bit text (each byte one character).
std::u16string SimUsbText(const std::string& text);

// The bytes of a string descriptor holding `text` (UTF-16LE, at most 126
// characters), as a device sends it.
std::vector<uint8_t> SimUsbStringDescriptor(const std::u16string& text);

// String descriptor 4: the firmware text in characters 1..15 (padded with
// zero characters), a zero character 16, and the low bytes of characters
// 17..20 carrying the packed version, least significant byte first.
std::u16string SimUsbFirmwareString(const std::string& firmwareText, uint32_t version);

// One request the driver received, for tests to inspect.
struct SimUsbRequest {
    size_t device;
    uint32_t code;
    std::vector<uint8_t> input;
    uint32_t outputSize;
    bool overlapped;  // issued with an overlapped record
    uint32_t result;
};

// Something outside that plugs devices into a driver and pulls them out on
// its own (see SimUsbDirectory).  The driver has it bring its devices up to
// date before each listing, and tells it when a watcher of the driver's
// changes starts and stops listening.  It calls AddDevice and Unplug.
class SimUsbDeviceSource {
public:
    virtual ~SimUsbDeviceSource() = default;
    virtual void Refresh() = 0;
    virtual void StartWatching() = 0;
    // Once it returns, the source changes nothing any more until started again.
    virtual void StopWatching() = 0;
};

class SimUsbDriver {
public:
    SimUsbDriver();
    ~SimUsbDriver();
    SimUsbDriver(const SimUsbDriver&) = delete;
    SimUsbDriver& operator=(const SimUsbDriver&) = delete;

    // The operations table to hand to KxSetUsbDriver; valid while this lives.
    const KxUsbDriverOps* Ops() const;

    // Adds a device (present from now on); returns its index.  A watcher of
    // the driver's changes hears of it, as of an unplugging.
    size_t AddDevice(SimUsbDeviceSpec description);
    std::string DevicePath(size_t device) const;

    // Unplugs a device: it leaves new listings, its path no longer opens, and
    // every request on a handle of it answers KXLIB_ERR_DEVICE_NOT_PRESENT.
    void Unplug(size_t device);
    void SetOpenable(size_t device, bool openable);
    // The source of devices that come and go (null: none); it must outlive
    // its use by the library.
    void SetDeviceSource(SimUsbDeviceSource* source);

    // The version word GET_DRIVER_VERSION reports (0x0200 by default).
    void SetDriverVersion(uint16_t version);
    // Requests with an overlapped record on a handle opened for overlapped use
    // answer KX_SYSERR_IO_PENDING and complete a moment later on a worker.
    void SetCompleteLater(bool later);
    // Fault: overlapped requests complete without signalling their event.
    void SetSignalEvents(bool signal);
    // Fault: after `skip` more requests with `code` on `device` have passed,
    // the next `count` fail with `error`.
    void FailRequests(size_t device, uint32_t code, uint32_t error, uint32_t count = 1, uint32_t skip = 0);
    // Fault: likewise, the next `count` are carried out but deliver at most
    // `keep` bytes of their reply (and report that many).
    void DeliverFewer(size_t device, uint32_t code, uint32_t keep, uint32_t count = 1, uint32_t skip = 0);

    // Inspection.
    bool IsConfigured(size_t device) const;
    uint32_t OpenHandleCount() const;      // handles not closed yet, all devices
    uint32_t OpenDeviceSetCount() const;   // device lists not destroyed yet
    std::vector<uint8_t> BoundEndpoints(size_t device) const;
    std::vector<SimUsbRequest> Requests() const;  // the recent ones (sim/RecentRecord.h)
    void ClearRequests();
    // Requests are recorded unless switched off (a long-running driver should).
    void SetRecording(bool record);

    struct State;  // the driver's state, shared with its operations table

private:
    std::unique_ptr<State> state_;
};

}  // namespace kxsim
