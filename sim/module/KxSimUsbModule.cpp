// The simulated USB driver as a module that InitKxLib loads when
// KXLIB_USB_DRIVER is "sim" (libkxsimusb.so, kxsimusb.dll).  It offers the
// default device set, or, when KXSIM_USB_DIR names a directory, the devices
// of its files (see sim/SimUsbDirectory.h), which come and go with them.
//
// The driver lives from the first call of KxSimUsbDriverOps until
// KxSimUsbDriverRelease, which the library calls before it unloads the
// module: the driver's worker thread must be stopped by then, and on Windows
// no thread may be waited for while a DLL is being unloaded.  A driver that
// is never released (the program ended without CloseKxLib) is left to the
// system.
#include <cstdlib>
#include <memory>

#include "sim/SimUsbDefaultDevices.h"
#include "sim/SimUsbDirectory.h"

namespace {

struct ModuleDriver {
    ModuleDriver() {
        driver.SetRecording(false);  // a demo may run for hours
        if (const char* directory = std::getenv(kxsim::kSimUsbDirectoryVariable)) {
            devices = std::make_unique<kxsim::SimUsbDirectory>(driver, directory);
            driver.SetDeviceSource(devices.get());
        } else {
            kxsim::AddDefaultSimUsbDevices(driver);
        }
    }
    ~ModuleDriver() { driver.SetDeviceSource(nullptr); }
    kxsim::SimUsbDriver driver;
    std::unique_ptr<kxsim::SimUsbDirectory> devices;
};

ModuleDriver* gInstance = nullptr;

}  // namespace

extern "C" __attribute__((visibility("default"))) const KxUsbDriverOps* KxSimUsbDriverOps(void) {
    if (gInstance == nullptr) gInstance = new ModuleDriver;
    return gInstance->driver.Ops();
}

extern "C" __attribute__((visibility("default"))) void KxSimUsbDriverRelease(void) {
    delete gInstance;
    gInstance = nullptr;
}
