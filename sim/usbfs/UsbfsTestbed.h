// A umockdev testbed of USB devices at the usbfs level: each device gets a
// sysfs entry (ids, bus, port, descriptors) and a device node
// /dev/bus/usb/BBB/DDD answered by a UsbfsDevice, so that libusb in this
// process, and in child processes that inherit the environment, finds and
// drives them as real devices.  Needs libumockdev-preload loaded into the
// process (see UsbfsPreload.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/SimUsbDriver.h"

// umockdev's headers (GLib) stay out of this one, so Qt code can include it.
typedef struct _UMockdevTestbed UMockdevTestbed;

namespace kxsim {

class UsbfsDevice;

// Where a device is plugged: bus number, the port on the root hub, and the
// address the bus gave it.
struct UsbfsPlace {
    uint8_t bus = 1;
    uint8_t port = 1;
    uint8_t address = 2;
};

class UsbfsTestbed {
public:
    UsbfsTestbed();
    ~UsbfsTestbed();
    UsbfsTestbed(const UsbfsTestbed&) = delete;
    UsbfsTestbed& operator=(const UsbfsTestbed&) = delete;

    // Plugs a device in; returns its index.  Listeners of device events (as
    // libusb's hotplug) hear of it, as of an unplugging.
    size_t AddDevice(SimUsbDeviceSpec description, UsbfsPlace place);
    UsbfsDevice& Device(size_t index);
    // /dev/bus/usb/BBB/DDD of the device.
    std::string NodePath(size_t index) const;
    // Pulls the device's cable: its sysfs entry goes with a "remove" event, its
    // node answers ENODEV.
    void Unplug(size_t index);

    // The directory that stands in for / in the emulation.
    std::string RootDir() const;
    // Opens the testbed to other users, who may then list the devices; the
    // device nodes keep owner-only modes, as usbfs nodes of root have.
    void LetOtherUsersList();

private:
    struct Entry {
        std::unique_ptr<UsbfsDevice> device;
        std::string sysPath;
        std::string node;
    };

    UMockdevTestbed* testbed_;
    std::vector<Entry> devices_;
};

}  // namespace kxsim
