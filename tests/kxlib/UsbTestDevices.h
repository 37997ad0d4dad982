// Devices for the tests of USB discovery and opening: small vendor targets
// that answer the identification and the radio scan, and builders for the
// device specs of the simulated driver.  Shared with the helper program that
// plays the second process.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "kxlib/KxLib.h"
#include "sim/SimUsbDriver.h"
#include "sim/VendorTarget.h"

namespace usbtest {

constexpr uint32_t kFirmware158 = 0x013A0003;  // 1.58.0.03
constexpr uint32_t kLinkFirmware043 = 0x002B0000;
constexpr uint32_t kLinkFirmware044 = 0x002C0000;

inline std::string SerialText(uint32_t serial) {
    char text[16];
    std::snprintf(text, sizeof text, "%8.8X", serial);
    return text;
}

inline std::string FirmwareText(uint32_t version) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%02u.%u.%02u", version >> 24, (version >> 16) & 0xFF, (version >> 8) & 0xFF,
                  version & 0xFF);
    return text;
}

// Serial numbers of this process: device mutexes are named after them, so
// test processes running side by side never meet.
inline uint32_t ProcessSerial(uint32_t n = 0) {
    return (static_cast<uint32_t>(getpid()) << 8 | 0x10000000u) + n;
}

inline void PutLe32(uint8_t* bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// What an interface behind a radio link answers to the scan.
struct RadioInterface {
    uint32_t serials[3];
    uint8_t extra;
    uint32_t furtherValue;
    uint32_t firmware;
    uint32_t secondVersion;
};

// A box that answers the identification (request 0xF0, value 2) and, as a
// radio link, the scan (request 0x52, sub-command 5) for its sub-channels.
class FakeBox : public kxsim::VendorTarget {
public:
    explicit FakeBox(uint32_t serial) { SetIdentity(0xFD, serial, serial + 1, serial + 2, 0x5A); }

    void SetIdentity(uint8_t marker, uint32_t serial1, uint32_t serial2, uint32_t serial3, uint8_t extra) {
        std::lock_guard lock(mutex_);
        identity_.fill(0);
        identity_[0] = marker;
        PutLe32(&identity_[1], serial1);
        PutLe32(&identity_[5], serial2);
        PutLe32(&identity_[9], serial3);
        identity_[13] = extra;
    }

    void AddRadioInterface(uint32_t subChannel, const RadioInterface& remote) {
        std::lock_guard lock(mutex_);
        radio_[subChannel] = remote;
    }

    uint32_t VendorIn(const kxsim::VendorSetup& setup, uint8_t* reply, uint32_t length) override {
        std::lock_guard lock(mutex_);
        if (setup.request == 0xF0 && setup.value == 2) {
            std::copy_n(identity_.begin(), std::min<uint32_t>(length, 14), reply);
            return 0;
        }
        if (setup.request == 0x52 && (setup.value & 0xFF) == 5 && length >= 35) {
            ScanReply(setup.value >> 8, reply);
            return 0;
        }
        return KXLIB_ERR_STALL_PID;
    }

    uint32_t VendorOut(const kxsim::VendorSetup&, const uint8_t*, uint32_t) override { return KXLIB_ERR_STALL_PID; }

private:
    void ScanReply(uint32_t subChannel, uint8_t* reply) const {
        std::fill_n(reply, 35, 0);
        reply[0] = 0xFA;
        auto it = radio_.find(subChannel);
        if (it == radio_.end()) {
            reply[1] = 0x03;  // nobody answers on this sub-channel
            return;
        }
        const RadioInterface& remote = it->second;
        for (int i = 0; i < 3; ++i) {
            PutLe32(reply + 3 + 4 * i, remote.serials[i]);
        }
        reply[15] = remote.extra;
        PutLe32(reply + 16, remote.furtherValue);
        PutLe32(reply + 20, remote.firmware);
        PutLe32(reply + 24, remote.secondVersion);
    }

    std::mutex mutex_;
    std::array<uint8_t, 14> identity_{};
    std::map<uint32_t, RadioInterface> radio_;
};

// A device of the box family with the given name, serial and firmware, and a
// FakeBox behind it (returned through *box when asked for).
inline kxsim::SimUsbDeviceSpec Device(const std::string& name, uint32_t serial, uint32_t firmware = kFirmware158,
                                      std::shared_ptr<FakeBox>* box = nullptr) {
    auto target = std::make_shared<FakeBox>(serial);
    if (box != nullptr) {
        *box = target;
    }
    return kxsim::MakeSimUsbDevice({name, SerialText(serial), FirmwareText(firmware), firmware}, target);
}

}  // namespace usbtest
