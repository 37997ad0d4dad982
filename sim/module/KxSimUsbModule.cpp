// libkxsimusb.so: the simulated USB driver as a module that InitKxLib loads
// when KXLIB_USB_DRIVER is "sim".  It offers the default device set, or, when
// KXSIM_USB_DIR names a directory, the devices of its files (see
// sim/SimUsbDirectory.h), which come and go with them.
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

}  // namespace

extern "C" __attribute__((visibility("default"))) const KxUsbDriverOps* KxSimUsbDriverOps(void) {
    static ModuleDriver instance;  // built at the first call, gone when the module is unloaded
    return instance.driver.Ops();
}
