#include "kxlib/platform/posix/usb/KxLibusbDriver.h"

#include <fcntl.h>
#include <libusb.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "kxlib/KxLib.h"
#include "kxlib/platform/posix/usb/KxLibusbBoxSearch.h"
#include "kxlib/platform/posix/usb/KxLibusbDevice.h"
#include "kxlib/platform/posix/usb/KxLibusbErrors.h"
#include "kxlib/platform/posix/usb/KxLibusbWatch.h"
#include "kxlib/platform/posix/usb/KxUsbIds.h"

namespace {

constexpr KxGuid kInterfaceClass = KX_DEVICE_INTERFACE_GUID_INIT;
constexpr int kMaxPortDepth = 7;

bool IsBoxClass(const KxGuid* guid) {
    return guid != nullptr && std::memcmp(guid, &kInterfaceClass, sizeof kInterfaceClass) == 0;
}

// One listed device: its place on the buses and its usbfs node.
struct Member {
    uint8_t bus;
    std::vector<uint8_t> ports;
    std::string path;
    bool operator<(const Member& other) const { return std::tie(bus, ports) < std::tie(other.bus, other.ports); }
};

std::string NodePath(libusb_device* device) {
    char path[32];
    std::snprintf(path, sizeof path, "/dev/bus/usb/%03u/%03u", libusb_get_bus_number(device),
                  libusb_get_device_address(device));
    return path;
}

bool InTable(libusb_device* device, const std::vector<KxUsbId>& ids) {
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(device, &descriptor) != 0) return false;
    return std::find(ids.begin(), ids.end(), KxUsbId{descriptor.idVendor, descriptor.idProduct}) != ids.end();
}

Member MemberOf(libusb_device* device) {
    uint8_t ports[kMaxPortDepth] = {};
    const int depth = std::max(0, libusb_get_port_numbers(device, ports, kMaxPortDepth));
    return {libusb_get_bus_number(device), std::vector<uint8_t>(ports, ports + depth), NodePath(device)};
}

// The boxes: the devices of the id table, and the others that name
// themselves as boxes, or that may be boxes but this user may not open (the
// listing counts them as refused).  Sorted by bus and port path, so list
// indexes stay put between listings when nothing was plugged.
std::vector<std::string> ListPaths(libusb_context* context) {
    const std::vector<KxUsbId> ids = KxUsbIdTable();
    libusb_device** devices = nullptr;
    const ssize_t count = libusb_get_device_list(context, &devices);
    std::vector<Member> members;
    for (ssize_t i = 0; i < count; ++i) {
        if (InTable(devices[i], ids) || KxLibusbLookForBox(devices[i]) != KxBoxLook::NotABox) {
            members.push_back(MemberOf(devices[i]));
        }
    }
    if (count >= 0) libusb_free_device_list(devices, 1);
    std::sort(members.begin(), members.end());
    std::vector<std::string> paths;
    for (const Member& member : members) paths.push_back(member.path);
    return paths;
}

uint32_t NewContext(std::shared_ptr<KxLibusbContext>& context) {
    auto made = std::make_shared<KxLibusbContext>();
    if (const int result = libusb_init(&made->context); result != 0) {
        made->context = nullptr;
        return KxLibusbResult(result);
    }
    context = std::move(made);
    return 0;
}

uint32_t OpenError(int error) {
    switch (error) {
    case EACCES:
    case EPERM: return KX_SYSERR_ACCESS_DENIED;
    case ENOENT:
    case ENODEV:
    case ENXIO: return KX_SYSERR_FILE_NOT_FOUND;
    default: return KX_SYSERR_GEN_FAILURE;
    }
}

// The device behind a usbfs node path: the node opened here, so that its
// descriptor can carry the device's lock (KxLibusbHold), and libusb's handle
// over it.
uint32_t OpenNode(libusb_context* context, const std::string& path, int& node, libusb_device_handle** handle) {
    node = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (node < 0) return OpenError(errno);
    if (const int result = libusb_wrap_sys_device(context, node, handle); result != 0) {
        close(node);
        node = -1;
        return result == LIBUSB_ERROR_IO ? KX_SYSERR_FILE_NOT_FOUND : KxLibusbResult(result);  // IO: no device behind the node
    }
    return 0;
}

void Signal(int eventFd) {
    if (eventFd <= 0) return;
    const uint64_t one = 1;
    ssize_t written = write(eventFd, &one, sizeof one);
    (void)written;
}

struct Driver {
    std::mutex mutex;
    std::shared_ptr<KxLibusbContext> context;  // of the last listing
    std::map<uint64_t, std::vector<std::string>> sets;
    std::map<uint64_t, std::unique_ptr<KxLibusbView>> views;
    std::map<std::string, std::weak_ptr<KxLibusbDevice>> devices;  // by path
    uint64_t nextId = 1;

    uint64_t NewId() { return nextId++; }

    KxLibusbView* FindView(KxUsbHandle handle) {
        auto it = views.find(reinterpret_cast<uintptr_t>(handle));
        return it == views.end() ? nullptr : it->second.get();
    }

    const std::vector<std::string>* FindSet(KxUsbDeviceSetHandle set) {
        auto it = sets.find(reinterpret_cast<uintptr_t>(set));
        return it == sets.end() ? nullptr : &it->second;
    }

    // The device open on `path`, shared by every handle of it.
    uint32_t Device(const std::string& path, std::shared_ptr<KxLibusbDevice>& device) {
        if ((device = devices[path].lock())) return 0;
        if (!context) {
            if (const uint32_t result = NewContext(context)) return result;
        }
        libusb_device_handle* handle = nullptr;
        int node = -1;
        if (const uint32_t result = OpenNode(context->context, path, node, &handle)) return result;
        device = std::make_shared<KxLibusbDevice>(context, node, handle);
        devices[path] = device;
        return 0;
    }
};

// Never destroyed: a libusb context must not be torn down by static
// destruction after the program has left main.
Driver& TheDriver() {
    static Driver* driver = new Driver;
    return *driver;
}

uint32_t OpGetClassDevs(void*, const KxGuid* interfaceClass, uint32_t flags, KxUsbDeviceSetHandle* set) {
    Driver& driver = TheDriver();
    std::lock_guard lock(driver.mutex);
    if (set == nullptr) return KX_SYSERR_INVALID_PARAMETER;
    *set = nullptr;
    std::vector<std::string> paths;
    if (IsBoxClass(interfaceClass) && (flags & KX_DIGCF_DEVICEINTERFACE)) {
        if (const uint32_t result = NewContext(driver.context)) return result;
        paths = ListPaths(driver.context->context);
    }
    const uint64_t id = driver.NewId();
    driver.sets[id] = std::move(paths);
    *set = reinterpret_cast<KxUsbDeviceSetHandle>(static_cast<uintptr_t>(id));
    return 0;
}

uint32_t OpEnumInterfaces(void*, KxUsbDeviceSetHandle set, const KxGuid* interfaceClass, uint32_t memberIndex,
                          KxUsbInterfaceData* data) {
    Driver& driver = TheDriver();
    std::lock_guard lock(driver.mutex);
    const std::vector<std::string>* paths = driver.FindSet(set);
    if (paths == nullptr) return KX_SYSERR_INVALID_HANDLE;
    if (data == nullptr || data->cbSize != sizeof(KxUsbInterfaceData)) return KX_SYSERR_INVALID_PARAMETER;
    if (!IsBoxClass(interfaceClass) || memberIndex >= paths->size()) return KX_SYSERR_NO_MORE_ITEMS;
    data->interfaceClass = kInterfaceClass;
    data->flags = 1;  // active
    data->reserved = memberIndex + 1;
    return 0;
}

uint32_t OpGetInterfaceDetail(void*, KxUsbDeviceSetHandle set, const KxUsbInterfaceData* data,
                              KxUsbInterfaceDetail* detail, uint32_t detailSize, uint32_t* requiredSize) {
    Driver& driver = TheDriver();
    std::lock_guard lock(driver.mutex);
    const std::vector<std::string>* paths = driver.FindSet(set);
    if (paths == nullptr) return KX_SYSERR_INVALID_HANDLE;
    if (data == nullptr || data->reserved == 0 || data->reserved > paths->size()) return KX_SYSERR_INVALID_PARAMETER;
    const std::string& path = (*paths)[data->reserved - 1];
    const uint32_t needed = static_cast<uint32_t>(offsetof(KxUsbInterfaceDetail, devicePath) + path.size() + 1);
    if (requiredSize != nullptr) *requiredSize = needed;
    if (detail == nullptr) return detailSize == 0 ? KX_SYSERR_INSUFFICIENT_BUFFER : KX_SYSERR_INVALID_PARAMETER;
    if (detailSize < needed) return KX_SYSERR_INSUFFICIENT_BUFFER;
    if (detail->cbSize != 5) return KX_SYSERR_INVALID_PARAMETER;
    std::memcpy(detail->devicePath, path.c_str(), path.size() + 1);
    return 0;
}

uint32_t OpDestroyDeviceSet(void*, KxUsbDeviceSetHandle set) {
    Driver& driver = TheDriver();
    std::lock_guard lock(driver.mutex);
    return driver.sets.erase(reinterpret_cast<uintptr_t>(set)) == 1 ? 0 : KX_SYSERR_INVALID_HANDLE;
}

uint32_t OpOpenPath(void*, const char* path, int overlapped, KxUsbHandle* handle) {
    Driver& driver = TheDriver();
    std::lock_guard lock(driver.mutex);
    if (path == nullptr || handle == nullptr) return KX_SYSERR_INVALID_PARAMETER;
    *handle = nullptr;
    auto view = std::make_unique<KxLibusbView>();
    view->overlapped = overlapped != 0;
    if (const uint32_t result = driver.Device(path, view->device)) return result;
    const uint64_t id = driver.NewId();
    driver.views[id] = std::move(view);
    *handle = reinterpret_cast<KxUsbHandle>(static_cast<uintptr_t>(id));
    return 0;
}

// Closing a pipe handle releases its binding; the last handle of a device
// releases and closes the device.
uint32_t OpCloseHandle(void*, KxUsbHandle handle) {
    Driver& driver = TheDriver();
    std::lock_guard lock(driver.mutex);
    KxLibusbView* view = driver.FindView(handle);
    if (view == nullptr) return KX_SYSERR_INVALID_HANDLE;
    {
        const std::shared_ptr<KxLibusbDevice> device = view->device;
        std::lock_guard requests(device->requests);  // a request on the view ends first
        if (view->endpoint != 0) device->boundPipes -= 1;
        KxLibusbEndHold(*view);
        driver.views.erase(reinterpret_cast<uintptr_t>(handle));
    }
    std::erase_if(driver.devices, [](const auto& entry) { return entry.second.expired(); });
    return 0;
}

// Requests complete at once; with an overlapped record they also complete
// through it and signal its event.  The driver's tables are free again while
// the transfer runs, so a box that takes its time holds up no other.
uint32_t OpIoControl(void*, KxUsbHandle handle, uint32_t code, const void* input, uint32_t inputSize, void* output,
                     uint32_t outputSize, uint32_t* bytesReturned, KxUsbOverlapped* overlapped) {
    Driver& driver = TheDriver();
    std::unique_lock lock(driver.mutex);
    if (bytesReturned != nullptr) *bytesReturned = 0;
    KxLibusbView* view = driver.FindView(handle);
    if (view == nullptr) return KX_SYSERR_INVALID_HANDLE;
    const std::shared_ptr<KxLibusbDevice> device = view->device;
    std::lock_guard requests(device->requests);
    lock.unlock();
    KxLibusbRequest request{static_cast<const uint8_t*>(input), inputSize, static_cast<uint8_t*>(output), outputSize};
    const uint32_t result = KxLibusbIoControl(*view, code, request);
    if (bytesReturned != nullptr) *bytesReturned = request.bytes;
    if (overlapped != nullptr) {
        overlapped->status = result;
        overlapped->bytes = request.bytes;
        overlapped->pending = 0;
        Signal(overlapped->eventFd);
    }
    return result;
}

uint32_t OpWaitOverlapped(void*, KxUsbHandle handle, KxUsbOverlapped* overlapped, uint32_t* bytesReturned) {
    Driver& driver = TheDriver();
    std::lock_guard lock(driver.mutex);
    if (driver.FindView(handle) == nullptr) return KX_SYSERR_INVALID_HANDLE;
    if (overlapped == nullptr) return KX_SYSERR_INVALID_PARAMETER;
    if (bytesReturned != nullptr) *bytesReturned = overlapped->bytes;
    return overlapped->status;
}

// Nothing is ever pending.
uint32_t OpCancel(void*, KxUsbHandle handle) {
    Driver& driver = TheDriver();
    std::lock_guard lock(driver.mutex);
    return driver.FindView(handle) != nullptr ? 0 : KX_SYSERR_INVALID_HANDLE;
}

uint32_t OpHoldDevice(void*, KxUsbHandle handle) {
    Driver& driver = TheDriver();
    std::lock_guard lock(driver.mutex);
    KxLibusbView* view = driver.FindView(handle);
    if (view == nullptr) return KX_SYSERR_INVALID_HANDLE;
    std::lock_guard requests(view->device->requests);  // the claim is the requests' too
    return KxLibusbHold(*view);
}

uint32_t OpWatchChanges(void*, void (*notify)(void*), void* notifyContext) {
    return KxLibusbWatch(notify, notifyContext);
}

void OpUnwatchChanges(void*) { KxLibusbUnwatch(); }

// The device descriptor of the device at a node path, among the devices
// libusb knows now (its device lists follow plugging and pulling by
// themselves): 0, KXLIB_ERR_DEVICE_NOT_PRESENT when none is there, or a
// result code.
uint32_t DescriptorAt(Driver& driver, const char* path, libusb_device_descriptor& descriptor) {
    if (path == nullptr) return KX_SYSERR_INVALID_PARAMETER;
    if (!driver.context) {
        if (const uint32_t result = NewContext(driver.context)) return result;
    }
    libusb_device** devices = nullptr;
    const ssize_t count = libusb_get_device_list(driver.context->context, &devices);
    if (count < 0) return KxLibusbResult(static_cast<int>(count));
    uint32_t result = KXLIB_ERR_DEVICE_NOT_PRESENT;
    for (ssize_t i = 0; i < count && result != 0; ++i) {
        if (NodePath(devices[i]) == path) result = KxLibusbResult(libusb_get_device_descriptor(devices[i], &descriptor));
    }
    libusb_free_device_list(devices, 1);
    return result;
}

uint32_t OpPathIds(void*, const char* path, uint16_t* vendorId, uint16_t* productId) {
    Driver& driver = TheDriver();
    std::lock_guard lock(driver.mutex);
    if (vendorId == nullptr || productId == nullptr) return KX_SYSERR_INVALID_PARAMETER;
    libusb_device_descriptor descriptor{};
    if (const uint32_t result = DescriptorAt(driver, path, descriptor)) {
        return result == KXLIB_ERR_DEVICE_NOT_PRESENT ? KX_SYSERR_FILE_NOT_FOUND : result;
    }
    *vendorId = descriptor.idVendor;
    *productId = descriptor.idProduct;
    return 0;
}

// An open device is asked about through its node: the kernel answers a
// query on the node of a device that is gone with ENODEV, and nothing goes
// over the bus.
uint32_t OpDevicePresent(void*, KxUsbHandle handle, const char* path) {
    Driver& driver = TheDriver();
    std::lock_guard lock(driver.mutex);
    libusb_device_descriptor descriptor{};
    if (handle == nullptr) return DescriptorAt(driver, path, descriptor);
    KxLibusbView* view = driver.FindView(handle);
    if (view == nullptr) return KX_SYSERR_INVALID_HANDLE;
    const int active = libusb_kernel_driver_active(view->device->handle, 0);
    return active == LIBUSB_ERROR_NO_DEVICE ? KXLIB_ERR_DEVICE_NOT_PRESENT : 0;
}

constexpr KxUsbDriverOps kOps = {
    nullptr,
    OpGetClassDevs,
    OpEnumInterfaces,
    OpGetInterfaceDetail,
    OpDestroyDeviceSet,
    OpOpenPath,
    OpCloseHandle,
    OpIoControl,
    OpWaitOverlapped,
    OpCancel,
    OpWatchChanges,
    OpUnwatchChanges,
    OpDevicePresent,
    OpHoldDevice,
    OpPathIds,
};

}  // namespace

const KxUsbDriverOps* KxLibusbDriverOps() { return &kOps; }

void KxLibusbDriverRelease() {
    Driver& driver = TheDriver();
    std::lock_guard lock(driver.mutex);
    driver.sets.clear();
    driver.context.reset();
}
