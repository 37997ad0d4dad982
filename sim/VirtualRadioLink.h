// The virtual VU Vede Vazi: a radio link on USB that reaches Tavo Interfaces
// on radio sub-channels 1 to 8.  As a VendorTarget it answers
//   - its own identification (0xF0, value 2: 14 bytes FD ...);
//   - the radio requests 0x50, 0x51, 0x52 (answers of 5, 43, 35 bytes) and
//     0x53 (a 34-byte send), whose value holds the sub-channel in the high
//     byte and the sub-command in the low byte; it forwards them to the box
//     on that sub-channel (VirtualBox::Radio), which also answers the radio
//     scan (sub-command 0x05).
// A sub-channel without a box (or with a vanished one) gets no answer by
// radio: the reply is the marker with rfStatus 0xD9 (radio time-out), and a
// send goes into the air unanswered.  Unknown requests are stalled
// (KXLIB_ERR_STALL_PID).  Thread-safe.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "sim/RecentRecord.h"
#include "sim/VirtualBox.h"

namespace kxsim {

constexpr unsigned kRadioSubChannels = 8;

// The demo link: device name "Tavo VU Vede Vazi", firmware 0.50.0.01
// (new enough for the radio scan), serial 00A1B2C3.
BoxIdentity RadioLinkIdentity();

class VirtualRadioLink : public VendorTarget {
public:
    explicit VirtualRadioLink(BoxIdentity identity = RadioLinkIdentity());

    BoxIdentity Identity() const;
    void SetIdentity(const BoxIdentity& identity);

    // Puts a box on sub-channel 1..8 (replacing one there), or takes it away.
    void Attach(unsigned subChannel, std::shared_ptr<VirtualBox> box);
    void Detach(unsigned subChannel);
    std::shared_ptr<VirtualBox> BoxAt(unsigned subChannel) const;

    // The recent requests the link received, in order.
    std::vector<VendorRecord> Received() const;
    void ClearRecords();

    uint32_t VendorIn(const VendorSetup& setup, uint8_t* reply, uint32_t length, uint32_t& delivered) override;
    uint32_t VendorOut(const VendorSetup& setup, const uint8_t* data, uint32_t length) override;

private:
    uint32_t Forward(const VendorSetup& setup, bool in, uint8_t* buffer, uint32_t length, uint32_t& delivered);

    mutable std::mutex mutex_;
    BoxIdentity identity_;
    std::array<std::shared_ptr<VirtualBox>, kRadioSubChannels + 1> boxes_{};  // index 0 unused
    RecentRecord<VendorRecord> received_{kRecentEntries};
};

}  // namespace kxsim
