/*
 * Routes USB vendor requests to the virtual box on the sub-channel named by the high byte of the
 * request value, and answers the link's own identification without any box. Forward records each
 * request, then, under the mutex, either answers, stalls or picks the box. The box's Radio call
 * and any delay run after the lock is released. When no box answers an IN request, Forward builds
 * the time-out reply itself; an OUT request then still succeeds.
 */
#include "sim/VirtualRadioLink.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "kxlib/KxLib.h"

namespace kxsim {

namespace {

constexpr uint8_t kRadioTimeout = 0xD9;

// Only IN requests 0x50 to 0x52 and the OUT request 0x53 pass; the same numbers in the other
// direction are stalled.
bool IsRadioRequest(uint8_t request, bool in) { return in ? request >= 0x50 && request <= 0x52 : request == 0x53; }

}  // namespace

BoxIdentity RadioLinkIdentity() {
    BoxIdentity identity;
    identity.firmwareVersion = 0x00320001;
    identity.serialNumbers = {0x00A1B2C3u, 0x00000001u, 0x00000002u};
    identity.serialExtra = 0x00;
    identity.deviceName = "Tavo VU Vede Vazi";
    identity.productText = "Kalvex Tavo VU Vede Vazi (Dorvan GmbH)";
    return identity;
}

VirtualRadioLink::VirtualRadioLink(BoxIdentity identity) : identity_(std::move(identity)) {}

BoxIdentity VirtualRadioLink::Identity() const {
    std::lock_guard lock(mutex_);
    return identity_;
}

void VirtualRadioLink::SetIdentity(const BoxIdentity& identity) {
    std::lock_guard lock(mutex_);
    identity_ = identity;
}

void VirtualRadioLink::Attach(unsigned subChannel, std::shared_ptr<VirtualBox> box) {
    std::lock_guard lock(mutex_);
    // A sub-channel outside 1..8 is ignored, so Detach of such a number does nothing either.
    if (subChannel >= 1 && subChannel <= kRadioSubChannels) boxes_[subChannel] = std::move(box);
}

void VirtualRadioLink::Detach(unsigned subChannel) { Attach(subChannel, nullptr); }

std::shared_ptr<VirtualBox> VirtualRadioLink::BoxAt(unsigned subChannel) const {
    std::lock_guard lock(mutex_);
    return subChannel >= 1 && subChannel <= kRadioSubChannels ? boxes_[subChannel] : nullptr;
}

std::vector<VendorRecord> VirtualRadioLink::Received() const {
    std::lock_guard lock(mutex_);
    return received_.Entries();
}

void VirtualRadioLink::ClearRecords() {
    std::lock_guard lock(mutex_);
    received_.Clear();
}

uint32_t VirtualRadioLink::VendorIn(const VendorSetup& setup, uint8_t* reply, uint32_t length,
                                    uint32_t& delivered) {
    return Forward(setup, true, reply, length, delivered);
}

uint32_t VirtualRadioLink::VendorOut(const VendorSetup& setup, const uint8_t* data, uint32_t length) {
    uint32_t delivered = 0;
    return Forward(setup, false, const_cast<uint8_t*>(data), length, delivered);
}

uint32_t VirtualRadioLink::Forward(const VendorSetup& setup, bool in, uint8_t* buffer, uint32_t length,
                                   uint32_t& delivered) {
    delivered = 0;
    std::shared_ptr<VirtualBox> box;
    {
        std::lock_guard lock(mutex_);
        received_.Add(MakeVendorRecord(setup, in, buffer, length, false));

        // This is checked before the radio filter, so this IN request is not stalled even though
        // it is no radio request.
        if (in && setup.request == 0xF0 && setup.value == 0x0002) {
            const auto info = DeviceInfoBytes(identity_);
            delivered = CopyReply({info.begin(), info.end()}, buffer, length);
            return 0;
        }
        if (!IsRadioRequest(setup.request, in)) return KXLIB_ERR_STALL_PID;
        // E.g. value 0x0305 picks sub-channel 3; 0, or a number above 8, leaves box null and the
        // request unanswered.
        const unsigned subChannel = setup.value >> 8;
        if (subChannel >= 1 && subChannel <= kRadioSubChannels) box = boxes_[subChannel];
    }

    RadioAnswer answer;
    if (box) answer = box->Radio(setup, in, buffer, length);
    else answer.answered = false;
    // A non-zero result from the box is passed on in either direction.
    if (answer.result != 0) return answer.result;
    if (!in) return 0;
    if (!answer.answered) {
        // Nothing came back by radio: the link reports its time-out.
        answer.reply.assign(RadioReplyLength(setup.request), 0);
        // The first byte is the complement of the value's low byte: sub-command 0x05 gives 0xFA.
        answer.reply[0] = static_cast<uint8_t>(~setup.value);
        answer.reply[1] = kRadioTimeout;
    }
    if (answer.delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMs));
    delivered = CopyReply(answer.reply, buffer, length);
    return 0;
}

}  // namespace kxsim
