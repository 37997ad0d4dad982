#include "kxlib/platform/KxUsbBinding.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>

#include "kxlib/platform/usb/KxLibusbDriver.h"

namespace {

// The table chosen by KxSetUsbDriver; it outlives InitKxLib's clearing of
// the state, and CloseKxLib forgets it, since its owner may free it then.
const KxUsbDriverOps* gChosenDriver = nullptr;

using KxDriverEntry = const KxUsbDriverOps* (*)();

// The directory that holds this library, absolute and with a trailing slash;
// empty when it cannot be told.
std::string ResolveOwnDirectory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&KxBindUsbDriver), &info) == 0 || info.dli_fname == nullptr) return {};
    char* resolved = realpath(info.dli_fname, nullptr);
    if (resolved == nullptr) return {};
    const std::string path = resolved;
    std::free(resolved);
    return path.substr(0, path.rfind('/') + 1);
}

// The loader may have recorded this library by a relative path, which means
// something else once the program changes its directory: resolve it once,
// as the library is loaded, before the program can do so.
const std::string& OwnDirectory() {
    static const std::string directory = ResolveOwnDirectory();
    return directory;
}
[[maybe_unused]] const bool gOwnDirectoryResolved = !OwnDirectory().empty();

// The simulated driver module, only from beside this library and by its
// absolute path: never through the loader's search path, which could offer
// any file of that name.
void* OpenSimModule() {
    const std::string& directory = OwnDirectory();
    if (directory.empty()) return nullptr;
    return dlopen((directory + kKxSimUsbModule).c_str(), RTLD_NOW | RTLD_LOCAL);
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
    gChosenDriver = nullptr;
    if (state.driverModule != nullptr) dlclose(state.driverModule);
    state.driverModule = nullptr;
}

extern "C" KXLIB_API uint32_t KxSetUsbDriver(const KxUsbDriverOps* ops) {
    KxLibraryLock lock;
    if (std::atomic_ref<uint32_t>(KxState().initialized).load() != 0) return KXLIB_ERR_LIB_IS_INITIALIZED;
    gChosenDriver = ops;
    return 0;
}
