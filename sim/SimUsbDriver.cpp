/*
 * Simulates the platform USB driver for the library: the constructor fills a KxUsbDriverOps table
 * with the Op functions below, each taking the State as its context. State keeps the devices in a
 * vector whose indexes never change (unplugging only clears present), plus handles and device sets
 * keyed by ids from one counter, all guarded by one mutex. Requests go through IoControl, which
 * applies queued faults, runs Execute and records each request; an overlapped request completes at
 * once or, with completeLater, is queued for a worker thread that completes it later in submit
 * order. An attached device source is refreshed on enumeration and watched while someone watches
 * changes, and plugging or pulling a device is told to the watcher with no lock held.
 */
#include "sim/SimUsbDriver.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "kxlib/KxLib.h"
#include "sim/RecentRecord.h"
#include "sim/platform/SimEvent.h"

namespace kxsim {

namespace {

// The only interface class enumeration answers to; any other class gives an empty set.
constexpr KxGuid kInterfaceClass = KX_DEVICE_INTERFACE_GUID_INIT;
// Vendor requests carry an 18-byte record: byte 13 is the request, bytes 14 and 15 the value, 16
// and 17 the index, low byte first.
constexpr uint32_t kVendorRecordSize = 18;
// Only the sizes of the configuration and timeout records are checked; timeout bytes are stored
// and returned as they are.
constexpr uint32_t kConfigurationRecordSize = 260;
constexpr uint32_t kDriverVersionSize = 12;
constexpr uint32_t kTimeoutRecordSize = 8;
constexpr uint8_t kDescriptorDevice = 1;
constexpr uint8_t kDescriptorString = 3;

// A null GUID matches nothing.
bool SameGuid(const KxGuid* a, const KxGuid& b) {
    return a != nullptr && a->data1 == b.data1 && a->data2 == b.data2 && a->data3 == b.data3 &&
           std::memcmp(a->data4, b.data4, sizeof b.data4) == 0;
}

// A request fault: the request fails with `error`, or, when error is 0, it
// is carried out and delivers at most `keep` bytes of its reply.
struct Fault {
    // The control code the fault is aimed at.
    uint32_t code;
    uint32_t error;
    // count is how many matching requests it still hits; skip is how many matching requests pass
    // untouched before it starts. keep stays 0 for faults from FailRequests.
    uint32_t count;
    uint32_t skip;
    uint32_t keep = 0;
};

struct Device {
    SimUsbDeviceSpec description;
    // Unplugging only clears this, so the device's index and any handles on it stay valid;
    // requests through them then fail as not present.
    bool present = true;
    bool configured = false;
    // Kept per device, so all handles on one device share the timeout.
    uint8_t timeout[kTimeoutRecordSize] = {};
    std::vector<Fault> faults;
};

struct Handle {
    // The index into State::devices.
    size_t device;
    // Whether the handle was opened for overlapped use; only such handles get deferred completion.
    bool overlapped;
    uint8_t endpoint;  // bound endpoint, 0 when none
};

struct Pending {
    // The result is worked out when the request is made; only its delivery waits for the worker.
    uint64_t handle;
    KxUsbOverlapped* overlapped;
    uint32_t status;
    uint32_t bytes;
};

// What one request produced: its result and the bytes it returned.
struct Outcome {
    uint32_t result;
    uint32_t bytes;
};

}  // namespace

struct SimUsbDriver::State {
    // Guards devices, handles, sets, settings, pending and the request record; the const accessors
    // lock it too, hence mutable.
    mutable std::mutex mutex;
    // workArrived wakes the worker; workDone wakes WaitOverlapped after any completion or
    // cancellation.
    std::condition_variable workArrived;
    std::condition_variable workDone;
    std::vector<Device> devices;
    std::map<uint64_t, Handle> handles;
    // Each set holds the device indexes taken when it was made; later plugs and pulls do not
    // change it.
    std::map<uint64_t, std::vector<size_t>> deviceSets;
    // Handles and sets share this counter, and it starts at 1 so no id converts to a null handle.
    uint64_t nextId = 1;
    uint16_t driverVersion = KX_USB_DRIVER_VERSION;
    // When true, overlapped requests on overlapped handles are queued instead of completed at
    // once.
    bool completeLater = false;
    // When false, completion leaves the caller's event unsignalled, so the caller has to use
    // waitOverlapped to see it.
    bool signalEvents = true;
    bool recording = true;
    std::deque<Pending> pending;
    RecentRecord<SimUsbRequest> requests{kRecentEntries};
    bool stopping = false;
    std::thread worker;
    KxUsbDriverOps ops{};

    // Who hears of plugging and pulling: set by watchChanges, called without
    // `mutex` held; unwatchChanges waits for calls under way.
    std::mutex watchMutex;
    std::condition_variable notifyDone;
    void (*notify)(void*) = nullptr;
    void* notifyContext = nullptr;
    // How many notify calls are running now; Unwatch waits for it to reach 0.
    uint32_t notifying = 0;
    // Atomic because the ops read it without taking mutex.
    std::atomic<SimUsbDeviceSource*> source{nullptr};

    // The ops table's context is the State itself.
    static State& Of(void* context) { return *static_cast<State*>(context); }

    void Signal(KxUsbOverlapped* overlapped) {
        if (signalEvents) {
            SignalOverlappedEvent(*overlapped);
        }
    }

    void Complete(KxUsbOverlapped* overlapped, uint32_t status, uint32_t bytes) {
        // Status and bytes are set before pending clears, and every caller holds mutex, so a
        // waiter that sees pending 0 also sees the result.
        overlapped->status = status;
        overlapped->bytes = bytes;
        overlapped->pending = 0;
        Signal(overlapped);
    }

    // Completes (as cancelled) every pending request of one handle.
    void CancelPending(uint64_t handle) {
        // Only requests still queued by completeLater can be found here; each gets
        // KXLIB_ERR_CANCELED and 0 bytes.
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->handle == handle) {
                Complete(it->overlapped, KXLIB_ERR_CANCELED, 0);
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
        // Wakes WaitOverlapped so that waiters on a cancelled request return.
        workDone.notify_all();
    }

    void RunWorker() {
        std::unique_lock lock(mutex);
        for (;;) {
            // Sleeps with mutex released until there is work or the driver stops.
            workArrived.wait(lock, [this] { return stopping || !pending.empty(); });
            // Stopping is checked first, so requests still queued at that point are not completed.
            if (stopping) {
                return;
            }
            // One request per wake-up, oldest first, completed with mutex held.
            Pending done = pending.front();
            pending.pop_front();
            Complete(done.overlapped, done.status, done.bytes);
            workDone.notify_all();
        }
    }

    Handle* FindHandle(KxUsbHandle handle) {
        // A handle value is the id that OpOpenPath gave out.
        auto it = handles.find(reinterpret_cast<uintptr_t>(handle));
        return it == handles.end() ? nullptr : &it->second;
    }

    // The fault the next request with `code` meets, if any.
    static const Fault* TakeFault(Device& device, uint32_t code) {
        // Faults are tried in the order added; the first with this code and count left decides.
        // Example: FailRequests(d, c, e, 2, 1) lets the first request with c pass, fails the next
        // two and lets later ones pass.
        for (Fault& fault : device.faults) {
            if (fault.code != code || fault.count == 0) {
                continue;
            }
            if (fault.skip > 0) {
                --fault.skip;
                // A skipped request meets no fault at all, even when a later fault with the same
                // code has no skip.
                return nullptr;
            }
            --fault.count;
            return &fault;
        }
        return nullptr;
    }

    // The request carried out, but only `keep` bytes of its reply reach the
    // caller's buffer, as with a device that sent fewer.
    Outcome ExecuteShort(Handle& handle, uint32_t code, const void* input, uint32_t inputSize, void* output,
                         uint32_t outputSize, uint32_t keep) {
        // The request runs in full into a scratch buffer of outputSize, so its effects on the
        // device happen; then only the first keep bytes reach the caller. With keep 3, an 18-byte
        // device descriptor read returns 3 bytes.
        std::vector<uint8_t> whole(outputSize);
        Outcome outcome = Execute(handle, code, input, inputSize, output != nullptr ? whole.data() : nullptr, outputSize);
        outcome.bytes = std::min(outcome.bytes, keep);
        if (output != nullptr) {
            std::copy_n(whole.begin(), outcome.bytes, static_cast<uint8_t*>(output));
        }
        return outcome;
    }

    static Outcome Descriptor(const Device& device, const uint8_t* input, uint32_t inputSize, uint8_t* output,
                              uint32_t outputSize) {
        // Byte 4 of the record is the descriptor type and byte 5 the string index; anything under
        // 8 bytes is refused.
        if (input == nullptr || inputSize < 8) {
            return {KX_SYSERR_INVALID_PARAMETER, 0};
        }
        std::vector<uint8_t> descriptor;
        if (input[4] == kDescriptorDevice) {
            descriptor = device.description.deviceDescriptor;
        } else if (input[4] == kDescriptorString) {
            auto it = device.description.strings.find(input[5]);
            // An unknown string index stalls, as an unknown descriptor type does below.
            if (it == device.description.strings.end()) {
                return {KXLIB_ERR_STALL_PID, 0};
            }
            descriptor = SimUsbStringDescriptor(it->second);
        } else {
            return {KXLIB_ERR_STALL_PID, 0};
        }
        // The answer is cut to the buffer: a string of 11 characters is 24 bytes, and a 2-byte
        // buffer gets only its length and type bytes. A null buffer passes only with size 0.
        const uint32_t bytes = std::min<uint32_t>(outputSize, static_cast<uint32_t>(descriptor.size()));
        if (bytes > 0 && output == nullptr) {
            return {KX_SYSERR_INVALID_PARAMETER, 0};
        }
        std::copy_n(descriptor.begin(), bytes, output);
        return {0, bytes};
    }

    static Outcome Vendor(Device& device, uint32_t code, const uint8_t* input, uint32_t inputSize,
                          uint8_t* data, uint32_t dataSize) {
        // The record must be exactly 18 bytes; the data buffer may be null only when its size is
        // 0.
        if (input == nullptr || inputSize != kVendorRecordSize || (data == nullptr && dataSize > 0)) {
            return {KX_SYSERR_INVALID_PARAMETER, 0};
        }
        // A device without a target stalls every vendor request.
        if (!device.description.target) {
            return {KXLIB_ERR_STALL_PID, 0};
        }
        VendorSetup setup{input[13], static_cast<uint16_t>(input[14] | input[15] << 8),
                          static_cast<uint16_t>(input[16] | input[17] << 8)};
        if (code == KX_IOCTL_VENDOR_OUT) {
            const uint32_t result = device.description.target->VendorOut(setup, data, dataSize);
            // A successful OUT request reports the whole data as sent.
            return {result, result == 0 ? dataSize : 0};
        }
        // The driver reports what the device really sent.
        uint32_t delivered = 0;
        const uint32_t result = device.description.target->VendorIn(setup, data, dataSize, delivered);
        // On failure no bytes are reported, whatever the target delivered.
        return {result, result == 0 ? delivered : 0};
    }

    bool AnyPipeBound(size_t device) const {
        // Looks at the handles of every caller, so one bound handle anywhere on the device blocks
        // unconfiguring.
        return std::any_of(handles.begin(), handles.end(),
                           [device](const auto& entry) { return entry.second.device == device && entry.second.endpoint; });
    }

    Outcome Execute(Handle& handle, uint32_t code, const void* inputBytes, uint32_t inputSize, void* outputBytes,
                    uint32_t outputSize) {
        Device& device = devices[handle.device];
        const auto* input = static_cast<const uint8_t*>(inputBytes);
        auto* output = static_cast<uint8_t*>(outputBytes);
        switch (code) {
        // Each case checks its own buffers; a code the switch does not know gives
        // KXLIB_ERR_INVALID_IOCTL.
        case KX_IOCTL_GET_DESCRIPTOR:
            return Descriptor(device, input, inputSize, output, outputSize);
        case KX_IOCTL_VENDOR_IN:
            return Vendor(device, code, input, inputSize, output, outputSize);
        case KX_IOCTL_VENDOR_OUT:
            return Vendor(device, code, input, inputSize, output, outputSize);
        case KX_IOCTL_CONFIGURE:
            // The 260-byte record is only checked for size; a second configure without an
            // unconfigure in between fails.
            if (input == nullptr || inputSize < kConfigurationRecordSize) {
                return {KX_SYSERR_INVALID_PARAMETER, 0};
            }
            if (device.configured) {
                return {KXLIB_ERR_ALREADY_CONFIGURED, 0};
            }
            device.configured = true;
            return {0, 0};
        case KX_IOCTL_UNCONFIGURE:
            // Every pipe of the device has to be unbound first.
            if (AnyPipeBound(handle.device)) {
                return {KXLIB_ERR_OPEN_PIPES, 0};
            }
            if (!device.configured) {
                return {KXLIB_ERR_NOT_CONFIGURED, 0};
            }
            device.configured = false;
            return {0, 0};
        case KX_IOCTL_GET_DRIVER_VERSION:
            if (output == nullptr || outputSize < kDriverVersionSize) {
                return {KXLIB_ERR_INVALID_OUTBUFFER, 0};
            }
            // Twelve bytes: the version low byte first in bytes 0 and 1, the rest zero.
            std::fill_n(output, kDriverVersionSize, 0);
            output[0] = static_cast<uint8_t>(driverVersion);
            output[1] = static_cast<uint8_t>(driverVersion >> 8);
            return {0, kDriverVersionSize};
        case KX_IOCTL_BIND_PIPE:
            // Endpoint 0 stands for unbound, so it cannot be bound.
            if (input == nullptr || inputSize < 1 || input[0] == 0) {
                return {KXLIB_ERR_INVALID_PARAMETER, 0};
            }
            if (!device.configured) {
                return {KXLIB_ERR_NOT_CONFIGURED, 0};
            }
            // One endpoint per handle; a second bind needs an unbind first.
            if (handle.endpoint != 0) {
                return {KXLIB_ERR_ALREADY_BOUND, 0};
            }
            handle.endpoint = input[0];
            return {0, 0};
        case KX_IOCTL_UNBIND_PIPE:
            if (handle.endpoint == 0) {
                return {KXLIB_ERR_NOT_BOUND, 0};
            }
            handle.endpoint = 0;
            return {0, 0};
        case KX_IOCTL_RESET_PIPE:
            // Resetting only checks that the handle is bound.
            return {handle.endpoint == 0 ? KXLIB_ERR_NOT_BOUND : 0u, 0};
        case KX_IOCTL_GET_TIMEOUT:
            if (output == nullptr || outputSize < kTimeoutRecordSize) {
                return {KXLIB_ERR_INVALID_OUTBUFFER, 0};
            }
            std::copy_n(device.timeout, kTimeoutRecordSize, output);
            return {0, kTimeoutRecordSize};
        case KX_IOCTL_SET_TIMEOUT:
            if (input == nullptr || inputSize < kTimeoutRecordSize) {
                return {KXLIB_ERR_INVALID_INBUFFER, 0};
            }
            // Stored per device, so GET_TIMEOUT on any handle of the device returns these bytes.
            std::copy_n(input, kTimeoutRecordSize, device.timeout);
            return {0, 0};
        default:
            return {KXLIB_ERR_INVALID_IOCTL, 0};
        }
    }

    uint32_t IoControl(KxUsbHandle handleValue, uint32_t code, const void* input, uint32_t inputSize, void* output,
                       uint32_t outputSize, uint32_t* bytesReturned, KxUsbOverlapped* overlapped) {
        std::lock_guard lock(mutex);
        // bytesReturned reads 0 after every early failure.
        if (bytesReturned != nullptr) {
            *bytesReturned = 0;
        }
        Handle* handle = FindHandle(handleValue);
        if (handle == nullptr) {
            return KX_SYSERR_INVALID_HANDLE;
        }
        Device& device = devices[handle->device];
        Outcome outcome{0, 0};
        // Faults are taken only from a present device, so requests to an unplugged device use none
        // up.
        const Fault* fault = device.present ? TakeFault(device, code) : nullptr;
        // An unplugged device answers KXLIB_ERR_DEVICE_NOT_PRESENT without running the request; a
        // fault with an error fails it unrun; a fault without one runs it short.
        if (!device.present) {
            outcome.result = KXLIB_ERR_DEVICE_NOT_PRESENT;
        } else if (fault == nullptr) {
            outcome = Execute(*handle, code, input, inputSize, output, outputSize);
        } else if (fault->error != 0) {
            outcome.result = fault->error;
        } else {
            outcome = ExecuteShort(*handle, code, input, inputSize, output, outputSize, fault->keep);
        }
        // Every request is recorded, failed ones too, with a copy of its input, the output size
        // asked for, whether it was overlapped and its result.
        if (recording) {
            const auto* inputBytes = static_cast<const uint8_t*>(input);
            requests.Add({handle->device, code,
                                inputBytes ? std::vector<uint8_t>(inputBytes, inputBytes + inputSize)
                                           : std::vector<uint8_t>{},
                                outputSize, overlapped != nullptr, outcome.result});
        }
        // Synchronous: the result and byte count go straight back.
        if (overlapped == nullptr) {
            if (bytesReturned != nullptr) {
                *bytesReturned = outcome.bytes;
            }
            return outcome.result;
        }
        // Deferred only with completeLater, a handle opened overlapped and a present device; the
        // request has already run, and the worker only delivers its outcome.
        if (completeLater && handle->overlapped && device.present) {
            overlapped->pending = 1;
            pending.push_back({reinterpret_cast<uintptr_t>(handleValue), overlapped, outcome.result, outcome.bytes});
            workArrived.notify_one();
            // The caller then learns the outcome through waitOverlapped or the signalled event.
            return KX_SYSERR_IO_PENDING;
        }
        // Otherwise the overlapped record is completed at once and the result returned as well.
        Complete(overlapped, outcome.result, outcome.bytes);
        if (bytesReturned != nullptr) {
            *bytesReturned = outcome.bytes;
        }
        return outcome.result;
    }

    uint32_t WaitOverlapped(KxUsbHandle handleValue, KxUsbOverlapped* overlapped, uint32_t* bytesReturned) {
        std::unique_lock lock(mutex);
        if (FindHandle(handleValue) == nullptr) {
            return KX_SYSERR_INVALID_HANDLE;
        }
        if (overlapped == nullptr) {
            return KX_SYSERR_INVALID_PARAMETER;
        }
        // A record completed at once already has pending 0, so this returns straight away; a
        // queued one waits for the worker or a cancel.
        workDone.wait(lock, [overlapped] { return overlapped->pending == 0; });
        if (bytesReturned != nullptr) {
            *bytesReturned = overlapped->bytes;
        }
        return overlapped->status;
    }

    // Only called with mutex held.
    uint64_t NewId() { return nextId++; }

    void Watch(void (*function)(void*), void* context) {
        std::lock_guard lock(watchMutex);
        notify = function;
        notifyContext = context;
    }

    void Unwatch() {
        // Clears notify first so that no new call starts, then waits for calls under way; once it
        // returns, the old function is not running.
        std::unique_lock lock(watchMutex);
        notify = nullptr;
        notifyDone.wait(lock, [this] { return notifying == 0; });
    }

    // Tells the watcher that a device came or went; `mutex` must not be held.
    void TellChange() {
        std::unique_lock lock(watchMutex);
        // Copies function and context under watchMutex, then calls without holding it or mutex, so
        // the callback may call back into the ops.
        void (*function)(void*) = notify;
        void* context = notifyContext;
        if (function == nullptr) {
            return;
        }
        // Counts the call so that Unwatch can wait for it.
        ++notifying;
        lock.unlock();
        function(context);
        lock.lock();
        --notifying;
        notifyDone.notify_all();
    }

    uint32_t Present(KxUsbHandle handleValue, const char* path) {
        std::lock_guard lock(mutex);
        // With a handle, answers for that handle's device; otherwise looks for a present device by
        // path. A null path finds nothing.
        if (handleValue != nullptr) {
            const Handle* handle = FindHandle(handleValue);
            if (handle == nullptr) {
                return KX_SYSERR_INVALID_HANDLE;
            }
            return devices[handle->device].present ? 0 : KXLIB_ERR_DEVICE_NOT_PRESENT;
        }
        const bool found = path != nullptr && std::any_of(devices.begin(), devices.end(), [path](const Device& device) {
                               return device.present && device.description.path == path;
                           });
        return found ? 0 : KXLIB_ERR_DEVICE_NOT_PRESENT;
    }
};

namespace {

using State = SimUsbDriver::State;

uint32_t OpGetClassDevs(void* context, const KxGuid* interfaceClass, uint32_t flags, KxUsbDeviceSetHandle* set) {
    State& state = State::Of(context);
    // Refreshes the source before taking mutex, as Refresh plugs and unplugs through AddDevice and
    // Unplug, which take mutex themselves.
    if (SimUsbDeviceSource* source = state.source.load()) {
        source->Refresh();
    }
    std::lock_guard lock(state.mutex);
    if (set == nullptr) {
        return KX_SYSERR_INVALID_PARAMETER;
    }
    std::vector<size_t> members;
    // Members only for kInterfaceClass with KX_DIGCF_DEVICEINTERFACE set; KX_DIGCF_PRESENT leaves
    // out unplugged devices. Any other request still succeeds with an empty set.
    if (SameGuid(interfaceClass, kInterfaceClass) && (flags & KX_DIGCF_DEVICEINTERFACE)) {
        for (size_t i = 0; i < state.devices.size(); ++i) {
            if (state.devices[i].present || !(flags & KX_DIGCF_PRESENT)) {
                members.push_back(i);
            }
        }
    }
    // A new set id on every call; each set stays until OpDestroyDeviceSet.
    const uint64_t id = state.NewId();
    state.deviceSets[id] = std::move(members);
    *set = reinterpret_cast<KxUsbDeviceSetHandle>(static_cast<uintptr_t>(id));
    return 0;
}

const std::vector<size_t>* FindSet(State& state, KxUsbDeviceSetHandle set) {
    auto it = state.deviceSets.find(reinterpret_cast<uintptr_t>(set));
    return it == state.deviceSets.end() ? nullptr : &it->second;
}

uint32_t OpEnumInterfaces(void* context, KxUsbDeviceSetHandle set, const KxGuid* interfaceClass,
                          uint32_t memberIndex, KxUsbInterfaceData* data) {
    State& state = State::Of(context);
    std::lock_guard lock(state.mutex);
    const std::vector<size_t>* members = FindSet(state, set);
    if (members == nullptr) {
        return KX_SYSERR_INVALID_HANDLE;
    }
    // cbSize must equal the structure size exactly.
    if (data == nullptr || data->cbSize != sizeof(KxUsbInterfaceData)) {
        return KX_SYSERR_INVALID_PARAMETER;
    }
    if (!SameGuid(interfaceClass, kInterfaceClass) || memberIndex >= members->size()) {
        return KX_SYSERR_NO_MORE_ITEMS;
    }
    data->interfaceClass = kInterfaceClass;
    data->flags = 1;  // active
    // reserved carries memberIndex + 1 to OpGetInterfaceDetail, so 0 marks data not filled here;
    // member 0 gets 1.
    data->reserved = memberIndex + 1;
    return 0;
}

uint32_t OpGetInterfaceDetail(void* context, KxUsbDeviceSetHandle set, const KxUsbInterfaceData* data,
                              KxUsbInterfaceDetail* detail, uint32_t detailSize, uint32_t* requiredSize) {
    State& state = State::Of(context);
    std::lock_guard lock(state.mutex);
    const std::vector<size_t>* members = FindSet(state, set);
    if (members == nullptr) {
        return KX_SYSERR_INVALID_HANDLE;
    }
    if (data == nullptr || data->reserved == 0 || data->reserved > members->size()) {
        return KX_SYSERR_INVALID_PARAMETER;
    }
    // The set holds indexes, so a member unplugged since still yields its path.
    const std::string& path = state.devices[(*members)[data->reserved - 1]].description.path;
    // The fixed part plus the path and its terminating zero: path "/sim/usb/0" needs the offset of
    // devicePath plus 11.
    const uint32_t needed = static_cast<uint32_t>(offsetof(KxUsbInterfaceDetail, devicePath) + path.size() + 1);
    // requiredSize is written before the buffer checks, so a size query without a buffer still
    // learns it.
    if (requiredSize != nullptr) {
        *requiredSize = needed;
    }
    if (detail == nullptr) {
        // No buffer and size 0 is the size query and reports an insufficient buffer; no buffer
        // with a size is an invalid parameter.
        return detailSize == 0 ? KX_SYSERR_INSUFFICIENT_BUFFER : KX_SYSERR_INVALID_PARAMETER;
    }
    if (detailSize < needed) {
        return KX_SYSERR_INSUFFICIENT_BUFFER;
    }
    // Checked only once the buffer is large enough.
    if (detail->cbSize != 5) {
        return KX_SYSERR_INVALID_PARAMETER;
    }
    std::memcpy(detail->devicePath, path.c_str(), path.size() + 1);
    return 0;
}

uint32_t OpDestroyDeviceSet(void* context, KxUsbDeviceSetHandle set) {
    State& state = State::Of(context);
    std::lock_guard lock(state.mutex);
    // Destroying a set twice reports an invalid handle the second time.
    return state.deviceSets.erase(reinterpret_cast<uintptr_t>(set)) == 1 ? 0 : KX_SYSERR_INVALID_HANDLE;
}

uint32_t OpOpenPath(void* context, const char* path, int overlapped, KxUsbHandle* handle) {
    State& state = State::Of(context);
    std::lock_guard lock(state.mutex);
    if (path == nullptr || handle == nullptr) {
        return KX_SYSERR_INVALID_PARAMETER;
    }
    *handle = nullptr;
    for (size_t i = 0; i < state.devices.size(); ++i) {
        const Device& device = state.devices[i];
        // Unplugged devices with the same path are skipped; the first present match opens.
        if (device.description.path != path || !device.present) {
            continue;
        }
        if (!device.description.openable) {
            return KX_SYSERR_ACCESS_DENIED;
        }
        const uint64_t id = state.NewId();
        // Each open makes a new handle with no endpoint bound, even for a device that is open
        // already.
        state.handles[id] = Handle{i, overlapped != 0, 0};
        *handle = reinterpret_cast<KxUsbHandle>(static_cast<uintptr_t>(id));
        return 0;
    }
    return KX_SYSERR_FILE_NOT_FOUND;
}

uint32_t OpCloseHandle(void* context, KxUsbHandle handle) {
    State& state = State::Of(context);
    std::lock_guard lock(state.mutex);
    const uint64_t id = reinterpret_cast<uintptr_t>(handle);
    if (state.handles.find(id) == state.handles.end()) {
        return KX_SYSERR_INVALID_HANDLE;
    }
    // Queued requests of the handle complete as cancelled before its id goes away.
    state.CancelPending(id);
    state.handles.erase(id);  // closing a pipe handle releases its binding
    return 0;
}

uint32_t OpIoControl(void* context, KxUsbHandle handle, uint32_t code, const void* input, uint32_t inputSize,
                     void* output, uint32_t outputSize, uint32_t* bytesReturned, KxUsbOverlapped* overlapped) {
    return State::Of(context).IoControl(handle, code, input, inputSize, output, outputSize, bytesReturned,
                                        overlapped);
}

uint32_t OpWaitOverlapped(void* context, KxUsbHandle handle, KxUsbOverlapped* overlapped, uint32_t* bytesReturned) {
    return State::Of(context).WaitOverlapped(handle, overlapped, bytesReturned);
}

uint32_t OpCancel(void* context, KxUsbHandle handle) {
    State& state = State::Of(context);
    std::lock_guard lock(state.mutex);
    if (state.FindHandle(handle) == nullptr) {
        return KX_SYSERR_INVALID_HANDLE;
    }
    // Only requests queued by completeLater can still be cancelled; the others have completed
    // already.
    state.CancelPending(reinterpret_cast<uintptr_t>(handle));
    return 0;
}

uint32_t OpWatchChanges(void* context, void (*notify)(void*), void* notifyContext) {
    State& state = State::Of(context);
    // The watcher is set before the source starts, so devices its first refresh plugs in are
    // reported.
    state.Watch(notify, notifyContext);
    if (SimUsbDeviceSource* source = state.source.load()) {
        source->StartWatching();
    }
    return 0;
}

void OpUnwatchChanges(void* context) {
    State& state = State::Of(context);
    // The source stops first so that it triggers no more changes; Unwatch then waits for calls
    // under way.
    if (SimUsbDeviceSource* source = state.source.load()) {
        source->StopWatching();
    }
    state.Unwatch();
}

uint32_t OpDevicePresent(void* context, KxUsbHandle handle, const char* path) {
    return State::Of(context).Present(handle, path);
}

// idVendor and idProduct of the device descriptor, little-endian at 8 and 10.
uint32_t OpPathIds(void* context, const char* path, uint16_t* vendorId, uint16_t* productId) {
    State& state = State::Of(context);
    std::lock_guard lock(state.mutex);
    for (const Device& device : state.devices) {
        const std::vector<uint8_t>& descriptor = device.description.deviceDescriptor;
        // Skips devices that are gone or whose descriptor is under 12 bytes; the standard
        // descriptor gives vendor 0x4B58 and product 0x0001.
        if (!device.present || path == nullptr || device.description.path != path || descriptor.size() < 12) {
            continue;
        }
        *vendorId = static_cast<uint16_t>(descriptor[8] | descriptor[9] << 8);
        *productId = static_cast<uint16_t>(descriptor[10] | descriptor[11] << 8);
        return 0;
    }
    return KX_SYSERR_FILE_NOT_FOUND;
}

std::vector<uint8_t> StandardDeviceDescriptor() {
    // 18 bytes; the string indexes 1, 2 and 3 point at the manufacturer, product and serial
    // strings that MakeSimUsbDevice stores under those keys.
    return {18,   kDescriptorDevice,
            0x00, 0x02,  // USB 2.0
            0xFF, 0x00, 0x00,  // vendor-specific class
            64,                // control packet size
            0x58, 0x4B,        // vendor id
            0x01, 0x00,        // product id
            0x00, 0x01,        // device release
            1,    2,    3,     // manufacturer, product, serial string indexes
            1};                // one configuration
}

}  // namespace

std::u16string SimUsbText(const std::string& text) {
    std::u16string characters;
    for (unsigned char c : text) {
        // Each byte becomes one UTF-16 unit, so a UTF-8 "é" turns into the two units 0x00C3 and
        // 0x00A9.
        characters.push_back(c);
    }
    return characters;
}

std::vector<uint8_t> SimUsbStringDescriptor(const std::u16string& text) {
    // At most 126 characters, so the length byte 2 + 2 * 126 = 254 fits in one byte.
    const size_t characters = std::min<size_t>(text.size(), 126);
    std::vector<uint8_t> bytes{static_cast<uint8_t>(2 + 2 * characters), kDescriptorString};
    for (size_t i = 0; i < characters; ++i) {
        // Each character low byte first.
        bytes.push_back(static_cast<uint8_t>(text[i] & 0xFF));
        bytes.push_back(static_cast<uint8_t>(text[i] >> 8));
    }
    return bytes;
}

std::u16string SimUsbFirmwareString(const std::string& firmwareText, uint32_t version) {
    // Up to 15 characters of text, zero padded to 16 units, then the four version bytes low first,
    // one per unit: 0x013A0003 adds 0x03, 0x00, 0x3A, 0x01, 20 units in all.
    std::u16string characters = SimUsbText(firmwareText.substr(0, 15));
    characters.resize(16, u'\0');
    for (int shift = 0; shift < 32; shift += 8) {
        characters.push_back(static_cast<char16_t>((version >> shift) & 0xFF));
    }
    return characters;
}

SimUsbDeviceSpec MakeSimUsbDevice(const SimUsbIdentity& identity, std::shared_ptr<VendorTarget> target) {
    SimUsbDeviceSpec description;
    description.deviceDescriptor = StandardDeviceDescriptor();
    description.strings[1] = SimUsbText(identity.manufacturer);
    description.strings[2] = SimUsbText(identity.product);
    // Index 4 holds the firmware string and 5 the device name; the device descriptor names
    // neither.
    description.strings[3] = SimUsbText(identity.serialText);
    description.strings[4] = SimUsbFirmwareString(identity.firmwareText, identity.firmwareVersion);
    description.strings[5] = SimUsbText(identity.deviceName);
    description.target = std::move(target);
    return description;
}

SimUsbDeviceSpec MakeSimUsbDevice(const BoxIdentity& identity, std::shared_ptr<VendorTarget> target) {
    char serialText[16];
    // Eight uppercase hex digits: 0x12AB0090 gives "12AB0090".
    std::snprintf(serialText, sizeof serialText, "%8.8X", identity.serialNumbers[0]);
    // The path is left empty, so AddDevice assigns one.
    return MakeSimUsbDevice({identity.deviceName, serialText, FirmwareText(identity.firmwareVersion),
                             identity.firmwareVersion, identity.productText, identity.manufacturerText},
                            std::move(target));
}

SimUsbDriver::SimUsbDriver() : state_(std::make_unique<State>()) {
    KxUsbDriverOps& ops = state_->ops;
    // Every op receives this State as context; State::Of turns it back.
    ops.context = state_.get();
    ops.getClassDevs = OpGetClassDevs;
    ops.enumInterfaces = OpEnumInterfaces;
    ops.getInterfaceDetail = OpGetInterfaceDetail;
    ops.destroyDeviceSet = OpDestroyDeviceSet;
    ops.openPath = OpOpenPath;
    ops.closeHandle = OpCloseHandle;
    ops.ioControl = OpIoControl;
    ops.waitOverlapped = OpWaitOverlapped;
    ops.cancel = OpCancel;
    ops.watchChanges = OpWatchChanges;
    ops.unwatchChanges = OpUnwatchChanges;
    ops.devicePresent = OpDevicePresent;
    ops.pathIds = OpPathIds;
    // The worker starts last, once the table is complete.
    state_->worker = std::thread([state = state_.get()] { state->RunWorker(); });
}

SimUsbDriver::~SimUsbDriver() {
    {
        std::lock_guard lock(state_->mutex);
        // Set under mutex so that the worker's wait predicate sees it.
        state_->stopping = true;
    }
    state_->workArrived.notify_all();
    // The worker is joined before state_ goes, so it never touches a freed State.
    state_->worker.join();
}

const KxUsbDriverOps* SimUsbDriver::Ops() const { return &state_->ops; }

size_t SimUsbDriver::AddDevice(SimUsbDeviceSpec description) {
    size_t index = 0;
    {
        std::lock_guard lock(state_->mutex);
        // The new device's index is the old device count; indexes are never reused, as devices are
        // never removed.
        index = state_->devices.size();
        if (description.path.empty()) {
            // A device without a path gets "/sim/usb/" and its index: the third device added
            // becomes "/sim/usb/2".
            description.path = "/sim/usb/" + std::to_string(index);
        }
        Device device;
        device.description = std::move(description);
        state_->devices.push_back(std::move(device));
    }
    // The watcher hears of the new device after mutex is released.
    state_->TellChange();
    return index;
}

std::string SimUsbDriver::DevicePath(size_t device) const {
    std::lock_guard lock(state_->mutex);
    return state_->devices.at(device).description.path;
}

void SimUsbDriver::Unplug(size_t device) {
    {
        std::lock_guard lock(state_->mutex);
        // at throws for an index never added.
        Device& unplugged = state_->devices.at(device);
        // Unplugging twice tells the watcher only once.
        if (!unplugged.present) {
            return;
        }
        unplugged.present = false;
    }
    state_->TellChange();
}

void SimUsbDriver::SetOpenable(size_t device, bool openable) {
    std::lock_guard lock(state_->mutex);
    state_->devices.at(device).description.openable = openable;
}

// No mutex: the pointer is atomic and the ops read it without one.
void SimUsbDriver::SetDeviceSource(SimUsbDeviceSource* source) { state_->source.store(source); }

void SimUsbDriver::SetDriverVersion(uint16_t version) {
    std::lock_guard lock(state_->mutex);
    state_->driverVersion = version;
}

void SimUsbDriver::SetCompleteLater(bool later) {
    std::lock_guard lock(state_->mutex);
    // Affects only requests made after the change; queued ones still complete.
    state_->completeLater = later;
}

void SimUsbDriver::SetSignalEvents(bool signal) {
    std::lock_guard lock(state_->mutex);
    state_->signalEvents = signal;
}

void SimUsbDriver::FailRequests(size_t device, uint32_t code, uint32_t error, uint32_t count, uint32_t skip) {
    std::lock_guard lock(state_->mutex);
    // Appended behind earlier faults for the same code; keep stays 0, so an error of 0 runs the
    // requests but delivers no bytes.
    state_->devices.at(device).faults.push_back({code, error, count, skip});
}

void SimUsbDriver::DeliverFewer(size_t device, uint32_t code, uint32_t keep, uint32_t count, uint32_t skip) {
    std::lock_guard lock(state_->mutex);
    // A fault with error 0: the requests run and deliver at most keep bytes.
    state_->devices.at(device).faults.push_back({code, 0, count, skip, keep});
}

bool SimUsbDriver::IsConfigured(size_t device) const {
    std::lock_guard lock(state_->mutex);
    return state_->devices.at(device).configured;
}

uint32_t SimUsbDriver::OpenHandleCount() const {
    std::lock_guard lock(state_->mutex);
    return static_cast<uint32_t>(state_->handles.size());
}

uint32_t SimUsbDriver::OpenDeviceSetCount() const {
    std::lock_guard lock(state_->mutex);
    return static_cast<uint32_t>(state_->deviceSets.size());
}

std::vector<uint8_t> SimUsbDriver::BoundEndpoints(size_t device) const {
    std::lock_guard lock(state_->mutex);
    std::vector<uint8_t> endpoints;
    for (const auto& [id, handle] : state_->handles) {
        // One entry per bound handle of the device, sorted.
        if (handle.device == device && handle.endpoint != 0) {
            endpoints.push_back(handle.endpoint);
        }
    }
    std::sort(endpoints.begin(), endpoints.end());
    return endpoints;
}

std::vector<SimUsbRequest> SimUsbDriver::Requests() const {
    std::lock_guard lock(state_->mutex);
    // At most the last kRecentEntries requests, oldest first.
    return state_->requests.Entries();
}

void SimUsbDriver::ClearRequests() {
    std::lock_guard lock(state_->mutex);
    // Also resets the record's total.
    state_->requests.Clear();
}

void SimUsbDriver::SetRecording(bool record) {
    std::lock_guard lock(state_->mutex);
    state_->recording = record;
}

}  // namespace kxsim
