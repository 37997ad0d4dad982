#include "kxlib/platform/KxUsbBinding.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

#include "kxlib/platform/usb/KxLibusbDriver.h"

namespace {

// The table chosen by KxSetUsbDriver; it outlives InitKxLib's clearing of
// the state.
const KxUsbDriverOps* gChosenDriver = nullptr;

using KxDriverEntry = const KxUsbDriverOps* (*)();

// The directory that holds this library, with a trailing slash; empty when
// it cannot be told.
std::string OwnDirectory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&KxBindUsbDriver), &info) == 0 || info.dli_fname == nullptr)
        return {};
    const char* slash = std::strrchr(info.dli_fname, '/');
    return slash != nullptr ? std::string(info.dli_fname, slash + 1) : std::string();
}

// The simulated driver module: first beside this library, then wherever the
// dynamic loader finds it.
void* OpenSimModule() {
    const std::string directory = OwnDirectory();
    if (!directory.empty()) {
        if (void* module = dlopen((directory + kKxSimUsbModule).c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    }
    return dlopen(kKxSimUsbModule, RTLD_NOW | RTLD_LOCAL);
}

const KxUsbDriverOps* BindSimModule(KxLibState& state) {
    void* module = OpenSimModule();
    if (module == nullptr) return nullptr;
    auto entry = reinterpret_cast<KxDriverEntry>(dlsym(module, kKxSimUsbEntry));
    const KxUsbDriverOps* ops = entry != nullptr ? entry() : nullptr;
    if (ops == nullptr) {
        dlclose(module);
        return nullptr;
    }
    state.driverModule = module;
    return ops;
}

// KXLIB_USB_DRIVER: "sim" the simulated driver, "none" no USB support; unset,
// "libusb" or anything else real devices through libusb.
bool DriverChoiceIs(const char* name) {
    const char* choice = std::getenv("KXLIB_USB_DRIVER");
    return choice != nullptr && std::strcmp(choice, name) == 0;
}

const KxUsbDriverOps* BindChosenByEnvironment(KxLibState& state) {
    if (DriverChoiceIs("sim")) return BindSimModule(state);
    if (DriverChoiceIs("none")) return nullptr;
    return KxLibusbDriverOps();
}

}  // namespace

const KxUsbDriverOps* KxBindUsbDriver(KxLibState& state) {
    state.driverModule = nullptr;
    state.usbDriver = gChosenDriver;
    if (state.usbDriver == nullptr) state.usbDriver = BindChosenByEnvironment(state);
    return state.usbDriver;
}

void KxUnbindUsbDriver(KxLibState& state) {
    if (state.usbDriver == KxLibusbDriverOps()) KxLibusbDriverRelease();
    state.usbDriver = nullptr;
    if (state.driverModule != nullptr) dlclose(state.driverModule);
    state.driverModule = nullptr;
}

extern "C" KXLIB_API uint32_t KxSetUsbDriver(const KxUsbDriverOps* ops) {
    KxLibraryLock lock;
    if (std::atomic_ref<uint32_t>(KxState().initialized).load() != 0) return KXLIB_ERR_LIB_IS_INITIALIZED;
    gChosenDriver = ops;
    return 0;
}
