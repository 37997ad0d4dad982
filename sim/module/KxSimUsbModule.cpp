// The simulated USB driver as a module that InitKxLib loads when
// KXLIB_USB_DRIVER is "sim".  It offers the default device set.
//
// The driver lives from the first call of KxSimUsbDriverOps until
// KxSimUsbDriverRelease, which the library calls before it unloads the
// module: the driver's worker thread must be stopped by then, and on Windows
// no thread may be waited for while a DLL is being unloaded.  A driver that
// is never released (the program ended without CloseKxLib) is left to the
// system.
#include "sim/SimUsbDefaultDevices.h"

namespace {

struct DefaultDriver {
    DefaultDriver() {
        driver.SetRecording(false);  // a demo may run for hours
        kxsim::AddDefaultSimUsbDevices(driver);
    }
    kxsim::SimUsbDriver driver;
};

DefaultDriver* gInstance = nullptr;

}  // namespace

extern "C" __attribute__((visibility("default"))) const KxUsbDriverOps* KxSimUsbDriverOps(void) {
    if (gInstance == nullptr) gInstance = new DefaultDriver;
    return gInstance->driver.Ops();
}

extern "C" __attribute__((visibility("default"))) void KxSimUsbDriverRelease(void) {
    delete gInstance;
    gInstance = nullptr;
}
