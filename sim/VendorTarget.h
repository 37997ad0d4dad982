// What the simulated USB driver talks to behind a device: a virtual box (the
// direct forms of the box's commands) or a virtual VU Vede Vazi (which
// forwards radio sub-commands to the boxes on its sub-channels).  One vendor
// request in, the reply bytes out.
#pragma once

#include <cstdint>

namespace kxsim {

struct VendorSetup {
    uint8_t request;
    uint16_t value;
    uint16_t index;
};

class VendorTarget {
public:
    virtual ~VendorTarget() = default;
    // A request with data from the device: fills reply[0..delivered) with the
    // bytes the device sends, at most `length` (the bytes after them stay as
    // they are), and answers 0 or a driver error code.
    virtual uint32_t VendorIn(const VendorSetup& setup, uint8_t* reply, uint32_t length, uint32_t& delivered) = 0;
    // A request with data to the device.
    virtual uint32_t VendorOut(const VendorSetup& setup, const uint8_t* data, uint32_t length) = 0;
};

}  // namespace kxsim
