// The direct USB form: one vendor request per command; the replies carry
// the same bytes as the serial form.  The download answers are fetched with
// request 0x20 after each download step.
#include <algorithm>
#include <cstring>
#include <thread>

#include "kxlib/KxLib.h"
#include "sim/VirtualBox.h"

namespace kxsim {

namespace {

// Maps by direction: OUT carries only the two download steps and IN the rest, so a number sent in
// the wrong direction is Unknown and stalled. F0 values above 0xFF are Unknown because F0Command
// takes one byte.
BoxCommand UsbCommand(const VendorSetup& setup, bool in) {
    if (!in) {
        switch (setup.request) {
        case 0x10: return BoxCommand::DownloadStart;
        case 0x11: return BoxCommand::DownloadBlock;
        default: return BoxCommand::Unknown;
        }
    }
    switch (setup.request) {
    case 0xF0: return setup.value <= 0xFF ? F0Command(static_cast<uint8_t>(setup.value)) : BoxCommand::Unknown;
    case 0x12: return BoxCommand::StartProgram;
    case 0x13: return BoxCommand::StopProgram;
    case 0xFA: return BoxCommand::ProgramName;
    case 0x30: return BoxCommand::ReadMemory;
    case 0x31: return BoxCommand::WriteMemory;
    case 0x20: return BoxCommand::DownloadAnswer;
    default: return BoxCommand::Unknown;
    }
}

}  // namespace

uint32_t VirtualBox::VendorIn(const VendorSetup& setup, uint8_t* reply, uint32_t length, uint32_t& delivered) {
    return UsbRequest(setup, true, reply, length, delivered);
}

uint32_t VirtualBox::VendorOut(const VendorSetup& setup, const uint8_t* data, uint32_t length) {
    uint32_t delivered = 0;
    // UsbRequest writes into the buffer only when in is true, so this const data is only read.
    return UsbRequest(setup, false, const_cast<uint8_t*>(data), length, delivered);
}

uint32_t VirtualBox::UsbRequest(const VendorSetup& setup, bool in, uint8_t* buffer, uint32_t length,
                                uint32_t& delivered) {
    delivered = 0;
    std::vector<uint8_t> reply;
    Fault fault;
    {
        std::lock_guard lock(mutex_);
        // The request is recorded before the vanish check, so requests to a vanished box still
        // appear in usbIn_.
        usbIn_.Add(MakeVendorRecord(setup, in, buffer, length, false));
        if (vanished_) return KXLIB_ERR_DEVICE_NOT_PRESENT;

        const BoxCommand command = UsbCommand(setup, in);
        Log(command);
        const bool otherLayout = command == BoxCommand::MemoryLayout &&
                                 (setup.value == 0x11) != (LayoutVariant(identity_.firmwareVersion) == 2);
        // A request the firmware does not know is stalled.
        if (command == BoxCommand::Unknown || otherLayout) return KXLIB_ERR_STALL_PID;

        fault = TakeFault(command);
        if (fault.kind == Fault::Kind::Vanish) return KXLIB_ERR_DEVICE_NOT_PRESENT;
        // A Fail fault returns its code without running the command.
        if (fault.kind == Fault::Kind::Fail) return fault.code;

        Request request;
        request.number = setup.value & 0xFF;
        // The address takes value as its low 16 bits and the low nibble of index as bits 16..19;
        // the byte value is index's high byte. E.g. value 0x1234 and index 0x0305 give address
        // 0x51234 and value 0x03.
        request.address = setup.value | (setup.index & 0x0F) << 16;
        request.value = static_cast<uint8_t>(setup.index >> 8);
        if (command == BoxCommand::DownloadStart) {
            request.value = static_cast<uint8_t>(setup.value >> 8);  // mode
            request.blocks = setup.index;
        } else if (command == BoxCommand::DownloadBlock) {
            request.number = setup.value;
            request.crc = setup.index;
        }
        if (!in) {
            request.data = buffer;
            request.size = length;
        }

        if (command == BoxCommand::DownloadAnswer) {
            reply = {StatusOr(fault, [&] { return usbAnswer_; })};
        } else {
            reply = DirectReply(command, request, fault);
            if (!in) {
                // An OUT transfer returns no data, so the first reply byte is kept for the next IN
                // 0x20; an empty reply stores 0.
                usbAnswer_ = reply.empty() ? 0 : reply[0];
                reply.clear();
            }
        }
        ApplyWireFault(fault, reply);
    }
    // The delay is served after the lock is released, so other calls to the box are not held up by
    // it.
    if (fault.kind == Fault::Kind::Delay) std::this_thread::sleep_for(std::chrono::milliseconds(fault.count));
    if (in) delivered = CopyReply(reply, buffer, length);
    return 0;
}

}  // namespace kxsim
