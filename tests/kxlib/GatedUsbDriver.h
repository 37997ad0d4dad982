// A USB driver in front of another (the simulated one): it passes every
// operation on, records which thread sent which request to which device, and
// can hold the requests to one device at a gate until the test opens it.  A
// held request waits before the driver behind sees it, so the other devices
// are served meanwhile.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kxlib/KxUsbDriver.h"

namespace many_test {

class GatedUsbDriver {
public:
    struct Request {
        std::string path;
        std::thread::id thread;
        uint32_t code;
    };

    explicit GatedUsbDriver(const KxUsbDriverOps* inner) : inner_(inner) {
        ops_ = *inner;
        ops_.context = this;
        ops_.openPath = [](void* self, const char* path, int overlapped, KxUsbHandle* handle) -> uint32_t {
            return static_cast<GatedUsbDriver*>(self)->OpenPath(path, overlapped, handle);
        };
        ops_.ioControl = [](void* self, KxUsbHandle handle, uint32_t code, const void* input, uint32_t inputSize,
                            void* output, uint32_t outputSize, uint32_t* bytes, KxUsbOverlapped* overlapped) {
            auto* gate = static_cast<GatedUsbDriver*>(self);
            gate->Pass(handle, code);
            return gate->inner_->ioControl(gate->inner_->context, handle, code, input, inputSize, output, outputSize,
                                           bytes, overlapped);
        };
        // The remaining operations go straight to the driver behind.
        ops_.getClassDevs = [](void* self, const KxGuid* guid, uint32_t flags, KxUsbDeviceSetHandle* set) {
            const KxUsbDriverOps* inner = static_cast<GatedUsbDriver*>(self)->inner_;
            return inner->getClassDevs(inner->context, guid, flags, set);
        };
        ops_.enumInterfaces = [](void* self, KxUsbDeviceSetHandle set, const KxGuid* guid, uint32_t member,
                                 KxUsbInterfaceData* data) {
            const KxUsbDriverOps* inner = static_cast<GatedUsbDriver*>(self)->inner_;
            return inner->enumInterfaces(inner->context, set, guid, member, data);
        };
        ops_.getInterfaceDetail = [](void* self, KxUsbDeviceSetHandle set, const KxUsbInterfaceData* data,
                                     KxUsbInterfaceDetail* detail, uint32_t size, uint32_t* required) {
            const KxUsbDriverOps* inner = static_cast<GatedUsbDriver*>(self)->inner_;
            return inner->getInterfaceDetail(inner->context, set, data, detail, size, required);
        };
        ops_.destroyDeviceSet = [](void* self, KxUsbDeviceSetHandle set) {
            const KxUsbDriverOps* inner = static_cast<GatedUsbDriver*>(self)->inner_;
            return inner->destroyDeviceSet(inner->context, set);
        };
        ops_.closeHandle = [](void* self, KxUsbHandle handle) {
            auto* gate = static_cast<GatedUsbDriver*>(self);
            gate->Pass(handle, 0);
            return gate->inner_->closeHandle(gate->inner_->context, handle);
        };
        ops_.waitOverlapped = [](void* self, KxUsbHandle handle, KxUsbOverlapped* overlapped, uint32_t* bytes) {
            const KxUsbDriverOps* inner = static_cast<GatedUsbDriver*>(self)->inner_;
            return inner->waitOverlapped(inner->context, handle, overlapped, bytes);
        };
        ops_.cancel = [](void* self, KxUsbHandle handle) {
            const KxUsbDriverOps* inner = static_cast<GatedUsbDriver*>(self)->inner_;
            return inner->cancel(inner->context, handle);
        };
        // The optional change operations, when the driver behind has them.
        if (inner->watchChanges) {
            ops_.watchChanges = [](void* self, void (*notify)(void*), void* notifyContext) {
                const KxUsbDriverOps* inner = static_cast<GatedUsbDriver*>(self)->inner_;
                return inner->watchChanges(inner->context, notify, notifyContext);
            };
        }
        if (inner->unwatchChanges) {
            ops_.unwatchChanges = [](void* self) {
                const KxUsbDriverOps* inner = static_cast<GatedUsbDriver*>(self)->inner_;
                inner->unwatchChanges(inner->context);
            };
        }
        if (inner->devicePresent) {
            ops_.devicePresent = [](void* self, KxUsbHandle handle, const char* path) {
                const KxUsbDriverOps* inner = static_cast<GatedUsbDriver*>(self)->inner_;
                return inner->devicePresent(inner->context, handle, path);
            };
        }
    }

    const KxUsbDriverOps* Ops() const { return &ops_; }

    // From now on the requests to `path` wait at the gate, once `passFirst`
    // more of them have gone through.
    void Close(const std::string& path, uint32_t passFirst = 0) {
        std::lock_guard lock(mutex_);
        closedPath_ = path;
        passFirst_ = passFirst;
    }

    void Open() {
        std::lock_guard lock(mutex_);
        closedPath_.clear();
        changed_.notify_all();
    }

    // True once a request waits at the gate.
    bool WaitUntilHeld(std::chrono::seconds timeout = std::chrono::seconds(30)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [this] { return held_ > 0; });
    }

    // How many requests wait at the gate now.
    uint32_t HeldCount() const {
        std::lock_guard lock(mutex_);
        return held_;
    }

    void ClearRequests() {
        std::lock_guard lock(mutex_);
        requests_.clear();
    }

    // The requests in the order they passed the gate (handle closes as code 0).
    std::vector<Request> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    uint32_t OpenPath(const char* path, int overlapped, KxUsbHandle* handle) {
        const uint32_t result = inner_->openPath(inner_->context, path, overlapped, handle);
        if (result == 0) {
            std::lock_guard lock(mutex_);
            paths_[*handle] = path;
        }
        return result;
    }

    void Pass(KxUsbHandle handle, uint32_t code) {
        std::unique_lock lock(mutex_);
        const std::string path = paths_[handle];
        if (!closedPath_.empty() && path == closedPath_) {
            if (passFirst_ > 0) {
                --passFirst_;
            } else {
                ++held_;
                changed_.notify_all();
                changed_.wait(lock, [&] { return closedPath_ != path; });
                --held_;
            }
        }
        requests_.push_back({path, std::this_thread::get_id(), code});
    }

    const KxUsbDriverOps* inner_;
    KxUsbDriverOps ops_{};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<KxUsbHandle, std::string> paths_;
    std::string closedPath_;
    uint32_t passFirst_ = 0;
    uint32_t held_ = 0;
    std::vector<Request> requests_;
};

}  // namespace many_test
