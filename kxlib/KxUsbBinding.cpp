#include "kxlib/KxUsbBinding.h"

#include <atomic>

#include "kxlib/KxNoThrow.h"
#include "kxlib/platform/KxEnvironment.h"
#include "kxlib/platform/KxModule.h"
#include "kxlib/platform/KxSystemUsb.h"

namespace {

// The table chosen by KxSetUsbDriver; it outlives InitKxLib's clearing of
// the state, and CloseKxLib forgets it, since its owner may free it then.
const KxUsbDriverOps* gChosenDriver = nullptr;

using KxDriverEntry = const KxUsbDriverOps* (*)();
using KxDriverRelease = void (*)();

const KxUsbDriverOps* BindSimModule(KxLibState& state) {
    KxModule* module = KxModuleLoad(kKxSimUsbModule);
    if (module == nullptr) return nullptr;
    auto entry = reinterpret_cast<KxDriverEntry>(KxModuleFunction(module, kKxSimUsbEntry));
    const KxUsbDriverOps* ops = entry != nullptr ? entry() : nullptr;
    if (ops == nullptr) {
        KxModuleUnload(module);
        return nullptr;
    }
    state.driverModule = module;
    return ops;
}

// KXLIB_USB_DRIVER: "sim" the simulated driver, "none" no USB support; unset,
// "libusb" or anything else real devices through the system's driver.
bool DriverChoiceIs(const char* name) {
    return KxEnvironmentValue("KXLIB_USB_DRIVER") == name;
}

const KxUsbDriverOps* BindChosenByEnvironment(KxLibState& state) {
    if (DriverChoiceIs("sim")) return BindSimModule(state);
    if (DriverChoiceIs("none")) return nullptr;
    return KxSystemUsbDriver();
}

}  // namespace

const KxUsbDriverOps* KxBindUsbDriver(KxLibState& state) {
    state.driverModule = nullptr;
    state.usbDriver = gChosenDriver;
    if (state.usbDriver == nullptr) state.usbDriver = BindChosenByEnvironment(state);
    return state.usbDriver;
}

void KxUnbindUsbDriver(KxLibState& state) {
    if (state.usbDriver != nullptr && state.usbDriver == KxSystemUsbDriver()) KxSystemUsbDriverRelease();
    state.usbDriver = nullptr;
    gChosenDriver = nullptr;
    if (state.driverModule != nullptr) {
        // Stopped while the module is still whole, not from its unloading.
        if (auto release = reinterpret_cast<KxDriverRelease>(KxModuleFunction(state.driverModule, kKxSimUsbRelease))) {
            release();
        }
        KxModuleUnload(state.driverModule);
    }
    state.driverModule = nullptr;
}

extern "C" KXLIB_API uint32_t KxSetUsbDriver(const KxUsbDriverOps* ops) try {
    KxLibraryLock lock;
    if (std::atomic_ref<uint32_t>(KxState().initialized).load() != 0) return KXLIB_ERR_LIB_IS_INITIALIZED;
    gChosenDriver = ops;
    return 0;
} catch (...) {
    return KxFailureOfException();
}
