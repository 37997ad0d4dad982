// Binding the USB driver at InitKxLib and releasing it at CloseKxLib.
// Internal.
#pragma once

#include "kxlib/KxLibState.h"

// The simulated driver module, the function that gives its table, and the
// one (optional) that stops the driver before the module is unloaded.
constexpr const char* kKxSimUsbModule = "kxsimusb";
constexpr const char* kKxSimUsbEntry = "KxSimUsbDriverOps";
constexpr const char* kKxSimUsbRelease = "KxSimUsbDriverRelease";

// Binds the driver the library is to use and stores it (and a loaded module)
// in the state: the table given to KxSetUsbDriver, else by KXLIB_USB_DRIVER the
// simulated driver module ("sim", taken only from this library's own
// directory), none ("none"), or the system's driver for real boxes (unset,
// "libusb"), where the system has one.  Null when there is none.
const KxUsbDriverOps* KxBindUsbDriver(KxLibState& state);

// Forgets the bound driver and the table chosen by KxSetUsbDriver, and
// unloads a module loaded for it.
void KxUnbindUsbDriver(KxLibState& state);
