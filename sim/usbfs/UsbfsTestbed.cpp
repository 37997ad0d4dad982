#include "sim/usbfs/UsbfsTestbed.h"

#include <sys/stat.h>
#include <umockdev.h>

#include <cstdio>
#include <stdexcept>

#include "sim/usbfs/UsbfsControl.h"
#include "sim/usbfs/UsbfsDevice.h"

namespace kxsim {

namespace {

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char digits[3];
    for (uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += digits;
    }
    return text;
}

std::string Format(const char* format, unsigned a, unsigned b) {
    char text[64];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// A device as umockdev-record writes it: udev properties, sysfs attributes,
// the descriptors sysfs offers and the node, which reads as those
// descriptors too.
std::string Record(const SimUsbDeviceSpec& description, const UsbfsPlace& place, const std::string& sysPath) {
    std::vector<uint8_t> descriptors = description.deviceDescriptor;
    const std::vector<uint8_t> configuration = ConfigurationDescriptorOf(description);
    descriptors.insert(descriptors.end(), configuration.begin(), configuration.end());
    const std::string node = Format("bus/usb/%03u/%03u", place.bus, place.address);
    return "P: " + sysPath + "\n" +
           "N: " + node + "=" + Hex(descriptors) + "\n"
           "E: SUBSYSTEM=usb\n"
           "E: DEVTYPE=usb_device\n"
           "E: DRIVER=usb\n" +
           Format("E: BUSNUM=%03u\nE: DEVNUM=%03u\n", place.bus, place.address) +
           "E: DEVNAME=/dev/" + node + "\n" +
           Format("A: busnum=%u\\n\nA: devnum=%u\\n\n", place.bus, place.address) +
           "A: bConfigurationValue=1\\n\n"
           "A: speed=12\\n\n"
           "H: descriptors=" + Hex(descriptors) + "\n";
}

}  // namespace

UsbfsTestbed::UsbfsTestbed() : testbed_(umockdev_testbed_new()) {}

UsbfsTestbed::~UsbfsTestbed() {
    for (Entry& entry : devices_) umockdev_testbed_detach_ioctl(testbed_, entry.node.c_str(), nullptr);
    g_object_unref(testbed_);
}

size_t UsbfsTestbed::AddDevice(SimUsbDeviceSpec description, UsbfsPlace place) {
    Entry entry;
    entry.node = "/dev" + Format("/bus/usb/%03u/%03u", place.bus, place.address);
    entry.sysPath = Format("/devices/pci0000:00/0000:00:14.0/usb%u/%u-", place.bus, place.bus) + std::to_string(place.port);
    const std::string record = Record(description, place, entry.sysPath);
    entry.device = std::make_unique<UsbfsDevice>(std::move(description), place.address);
    // The node is answered before the device appears, so an open never meets a bare node.
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed_, entry.node.c_str(), entry.device->Handler(), &error) ||
        !umockdev_testbed_add_from_string(testbed_, record.c_str(), &error)) {
        const std::string message = error != nullptr ? error->message : "umockdev";
        g_clear_error(&error);
        throw std::runtime_error("cannot emulate " + entry.node + ": " + message);
    }
    devices_.push_back(std::move(entry));
    return devices_.size() - 1;
}

UsbfsDevice& UsbfsTestbed::Device(size_t index) { return *devices_.at(index).device; }

std::string UsbfsTestbed::NodePath(size_t index) const { return devices_.at(index).node; }

// The kernel announces a removal while the device's entry is still there:
// listeners read its bus and address from it.  (An addition umockdev
// announces by itself.)
void UsbfsTestbed::Unplug(size_t index) {
    Entry& entry = devices_.at(index);
    entry.device->Unplug();
    const std::string sysPath = "/sys" + entry.sysPath;
    umockdev_testbed_uevent(testbed_, sysPath.c_str(), "remove");
    umockdev_testbed_remove_device(testbed_, sysPath.c_str());
}

std::string UsbfsTestbed::RootDir() const {
    gchar* root = umockdev_testbed_get_root_dir(testbed_);
    std::string path = root;
    g_free(root);
    return path;
}

// Their libusb also places its device-event socket in the testbed, and
// umockdev reaches every node through a socket, whatever the node's mode.
void UsbfsTestbed::LetOtherUsersList() {
    const std::string root = RootDir();
    chmod(root.c_str(), 01777);
    for (const Entry& entry : devices_) chmod((root + "/ioctl" + entry.node).c_str(), 0666);
}

}  // namespace kxsim
