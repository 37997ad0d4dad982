// Leaving online mode before a download (serial F0 20, direct USB 0xF0 0x20):
// the box answers 0x01 when it is ready for a download start.
#include <array>

#include "kxlib/KxCommandLink.h"
#include "kxlib/KxDownload.h"
#include "kxlib/KxSerialLink.h"

namespace {

constexpr uint8_t kLeaveOnlineRequest = 0xF0;
constexpr uint8_t kLeaveOnlineSubCommand = 0x20;
constexpr uint8_t kReady = 0x01;

// Only a Tavo Interface on a COM port or directly on USB is asked.
constexpr KxServedTypes kLeaveOnlineTypes{{KX_TAVO_IF_COM, 0}, {KX_TAVO_IF_USB, 0, 0, 0}, {0, 0}};

uint32_t LeaveOverSerial(KxDeviceSlot& slot) {
    const std::array<uint8_t, 2> frame{kLeaveOnlineRequest, kLeaveOnlineSubCommand};
    const uint32_t written = KxComWrite(&slot, frame.size(), frame.data());
    if (written != 0) {
        return written;
    }
    uint8_t answer = 0;
    if (KxComRead(&slot, 1, &answer, 0) != 0 || answer != kReady) {
        return KXLIB_ERR_READ_COM;
    }
    return 0;
}

uint32_t LeaveOverDirectUsb(KxDeviceSlot& slot) {
    std::array<uint8_t, 1> answer{};
    const uint32_t result = KxVendorIn(slot, kLeaveOnlineRequest, kLeaveOnlineSubCommand, 0, answer);
    if (result != 0) {
        return result;
    }
    return answer[0] == kReady ? 0 : KxInterfaceCode(answer[0]);
}

}  // namespace

uint32_t LeaveKxOnlineMode(KxDeviceHandle handle) {
    const uint32_t valid = ValidateKxHandle(handle);
    if (valid != 0) {
        return valid;
    }
    return DispatchKxCommand(
        *handle, kLeaveOnlineTypes,
        [](KxDeviceSlot& slot, KxCommandForm form) {
            return form == KxCommandForm::Serial ? LeaveOverSerial(slot) : LeaveOverDirectUsb(slot);
        },
        [](KxDeviceSlot&) { return KXLIB_ERR_DEVICE_NOT_SUPPORTET; });
}

uint32_t PrepareKxDownload(KxDeviceHandle handle) {
    const uint32_t state = GetKxProgramState(handle);
    return state == KXLIB_INFO_ONLINE_MODUS ? LeaveKxOnlineMode(handle) : state;
}
