// libkxsimusb.so: the simulated USB driver as a module that InitKxLib loads
// when KXLIB_USB_DRIVER is "sim".  It offers the default device set.
#include "sim/SimUsbDefaultDevices.h"

namespace {

struct DefaultDriver {
    DefaultDriver() {
        driver.SetRecording(false);  // a demo may run for hours
        kxsim::AddDefaultSimUsbDevices(driver);
    }
    kxsim::SimUsbDriver driver;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const KxUsbDriverOps* KxSimUsbDriverOps(void) {
    static DefaultDriver instance;  // built at the first call, gone when the module is unloaded
    return instance.driver.Ops();
}
