// A scripted USB driver for white-box tests of the library frame: it records
// every request and answers what the test tells it to.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "kxlib/KxUsbDriver.h"

// Kept in their own namespace: every test file of the library area is
// linked into one program.
namespace frame_test {

// The constructor fills ops_ with captureless lambdas that reach the fake through context. Listing
// and opening paths always fail, so only handles the test supplies reach ioControl. Since context
// is this, the fake must stay in place while Ops() is in use.
class FakeUsbDriver {
public:
    struct Request {
        // The handle and overlapped pointer are kept as given; the input bytes are copied.
        KxUsbHandle handle;
        uint32_t code;
        std::vector<uint8_t> input;
        KxUsbOverlapped* overlapped;
    };

    FakeUsbDriver() {
        ops_.context = this;
        // Reports an empty listing: a null set and KX_SYSERR_FILE_NOT_FOUND.
        ops_.getClassDevs = [](void*, const KxGuid*, uint32_t, KxUsbDeviceSetHandle* set) -> uint32_t {
            *set = nullptr;
            return KX_SYSERR_FILE_NOT_FOUND;
        };
        ops_.enumInterfaces = [](void*, KxUsbDeviceSetHandle, const KxGuid*, uint32_t,
                                 KxUsbInterfaceData*) -> uint32_t { return KX_SYSERR_NO_MORE_ITEMS; };
        ops_.getInterfaceDetail = [](void*, KxUsbDeviceSetHandle, const KxUsbInterfaceData*,
                                     KxUsbInterfaceDetail*, uint32_t, uint32_t*) -> uint32_t {
            return KX_SYSERR_INVALID_PARAMETER;
        };
        // Counts each destroy and returns whatever destroyResult the test set.
        ops_.destroyDeviceSet = [](void* self, KxUsbDeviceSetHandle) -> uint32_t {
            auto* fake = static_cast<FakeUsbDriver*>(self);
            ++fake->destroyedSets;
            return fake->destroyResult;
        };
        ops_.openPath = [](void*, const char*, int, KxUsbHandle*) -> uint32_t { return KX_SYSERR_FILE_NOT_FOUND; };
        // Records each closed handle in order and returns closeResult.
        ops_.closeHandle = [](void* self, KxUsbHandle handle) -> uint32_t {
            auto* fake = static_cast<FakeUsbDriver*>(self);
            fake->closed.push_back(handle);
            return fake->closeResult;
        };
        ops_.ioControl = [](void* self, KxUsbHandle handle, uint32_t code, const void* input, uint32_t inputSize,
                            void*, uint32_t, uint32_t* bytesReturned, KxUsbOverlapped* overlapped) -> uint32_t {
            return static_cast<FakeUsbDriver*>(self)->IoControl(handle, code, input, inputSize, bytesReturned,
                                                                overlapped);
        };
        // Hands back the completion that IoControl stored in the overlapped record, and counts the
        // waits.
        ops_.waitOverlapped = [](void* self, KxUsbHandle, KxUsbOverlapped* overlapped,
                                 uint32_t* bytesReturned) -> uint32_t {
            auto* fake = static_cast<FakeUsbDriver*>(self);
            ++fake->waits;
            *bytesReturned = overlapped->bytes;
            return overlapped->status;
        };
        // Cancelling always reports success.
        ops_.cancel = [](void*, KxUsbHandle) -> uint32_t { return 0; };
    }

    const KxUsbDriverOps* Ops() const { return &ops_; }

    // What the driver answers a request code: its result and byte count.  A
    // pending answer completes with completeStatus / completeBytes.
    struct Answer {
        uint32_t result = 0;
        uint32_t bytes = 0;
        uint32_t completeStatus = 0;
        uint32_t completeBytes = 0;
    };
    // A code with no entry is answered with all zeros, meaning success with 0 bytes.
    std::map<uint32_t, Answer> answers;
    // Every ioControl call, in call order.
    std::vector<Request> requests;
    std::vector<KxUsbHandle> closed;
    uint32_t closeResult = 0;
    uint32_t destroyResult = 0;
    int destroyedSets = 0;
    int waits = 0;

private:
    uint32_t IoControl(KxUsbHandle handle, uint32_t code, const void* input, uint32_t inputSize,
                       uint32_t* bytesReturned, KxUsbOverlapped* overlapped) {
        const auto* bytes = static_cast<const uint8_t*>(input);
        // A null input is recorded as no bytes, whatever inputSize says.
        requests.push_back({handle, code, std::vector<uint8_t>(bytes, bytes + (input ? inputSize : 0)), overlapped});
        // operator[] inserts a zero Answer for an unknown code, so it succeeds with 0 bytes.
        const Answer answer = answers[code];
        if (bytesReturned != nullptr) *bytesReturned = answer.bytes;
        // Only a pending answer with an overlapped record preloads the completion, clearing
        // pending, for waitOverlapped to return; a pending answer without one just returns
        // KX_SYSERR_IO_PENDING.
        if (answer.result == KX_SYSERR_IO_PENDING && overlapped != nullptr) {
            overlapped->pending = 0;
            overlapped->status = answer.completeStatus;
            overlapped->bytes = answer.completeBytes;
        }
        return answer.result;
    }

    // Value-initialised, so any op the constructor does not set stays null.
    KxUsbDriverOps ops_{};
};

// Distinct non-null driver handles for tests.
inline KxUsbHandle FakeHandle(uintptr_t n) { return reinterpret_cast<KxUsbHandle>(0x1000 + n); }

}  // namespace frame_test
