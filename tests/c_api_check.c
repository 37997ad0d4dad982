/* A C program using KxLib through its public headers and the shared library,
 * as a C caller would: the headers compile as C, the names link unmangled,
 * and the frame answers without a USB driver, or, with the argument "sim"
 * (and KXLIB_USB_DRIVER=sim), binds the simulated driver module that lies
 * beside the library and lists its devices. */
#include <stdio.h>
#include <string.h>

#include "kxlib/KxLib.h"
#include "kxlib/KxUsbDriver.h"

static int failures = 0;

static void Check(int ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

static void WithoutUsbDriver(void) {
    KxUsbDriverOps ops;
    memset(&ops, 0, sizeof ops);

    Check(GetKxLibVersion() == KXLIB_VERSION, "library version");
    Check(strcmp(GetKxErrorString(KXLIB_ERR_TIMEOUT, 0), "KXLIB_ERR_TIMEOUT") == 0, "code name");
    Check(IsKxLibInit() == KXLIB_ERR_LIB_IS_NOT_INITIALIZED, "not initialised at start");
    Check(GetKxDeviceTyp(NULL) == KXLIB_ERR_UNKNOWN_DEVICE_HANDLE, "type of no handle");
    Check(KxSetUsbDriver(NULL) == 0, "default driver choice");
    Check(InitKxLib() == KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS, "init without USB driver");
    Check(IsKxLibInit() == KXLIB_ERR_LIB_IS_INITIALIZED, "initialised for COM");
    Check(KxSetUsbDriver(&ops) == KXLIB_ERR_LIB_IS_INITIALIZED, "driver choice refused while initialised");
    Check(InitKxUsbDeviceList() == KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED, "no USB listing");
    Check(GetKxUsbDeviceHandle(0) == NULL, "no USB handle without USB");
    Check(GetKxUsbDeviceCount() == 0, "no USB devices");
    Check(WaitKxUsbChange(NULL, 0) == KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED, "no USB changes without USB");
    Check(CloseAllKxDevices() == 0, "close all with nothing open");
    Check(CloseKxLib() == 0, "close");
    Check(CloseKxLib() == KXLIB_ERR_LIB_IS_NOT_INITIALIZED, "second close");
}

static void WithSimulatedDriver(void) {
    int round;
    for (round = 0; round < 2; ++round) { /* the module is unloaded and loaded again */
        uint32_t seen = 0;
        Check(InitKxLib() == 0, "init binds the simulated driver");
        Check(InitKxUsbDeviceList() == 0, "listing finds devices");
        Check(GetKxUsbDeviceCount() > 0, "devices counted");
        Check(GetKxUsbDeviceHandle(0) != NULL, "first device has a handle");
        Check(GetKxUsbDevicePresent(GetKxUsbDeviceHandle(0)) == 0, "first device is plugged in");
        Check(WaitKxUsbChange(&seen, 0) == KXLIB_ERR_TIMEOUT, "nothing plugged since the listing");
        Check(CloseKxLib() == 0, "close");
    }
}

int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], "sim") == 0) {
        WithSimulatedDriver();
    } else {
        WithoutUsbDriver();
    }
    return failures == 0 ? 0 : 1;
}
