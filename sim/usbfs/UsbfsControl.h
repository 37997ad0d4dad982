// What an emulated box answers to one control transfer on endpoint 0: the
// standard descriptor requests from its description, the vendor requests
// from the box model behind it.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/SimUsbDriver.h"

namespace kxsim {

struct ControlSetup {
    uint8_t requestType = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;
};

// The 8 setup bytes at the start of a control URB's buffer.
ControlSetup ParseControlSetup(const uint8_t* bytes);

struct ControlAnswer {
    int status = 0;             // 0, or the negative errno a URB completes with
    std::vector<uint8_t> data;  // bytes to the host (an IN request)
    bool unplugged = false;     // the box went away while answering
};

// `out` is the data stage of a request to the device.
ControlAnswer AnswerControl(const SimUsbDeviceSpec& device, const ControlSetup& setup, const std::vector<uint8_t>& out);

// The configuration descriptor of an emulated box: one configuration, one
// vendor-specific interface with bulk endpoints 0x01, 0x81, 0x02, 0x82.
std::vector<uint8_t> EmulatedConfigurationDescriptor();

// The device's own configuration descriptor, else a box's.
std::vector<uint8_t> ConfigurationDescriptorOf(const SimUsbDeviceSpec& device);

}  // namespace kxsim
