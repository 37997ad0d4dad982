/* A program of someone else's that uses the installed library: lists the USB boxes. */
#include <stdio.h>
#include <kxlib/KxLib.h>

int main(void) {
    InitKxLib();
    uint32_t listed = InitKxUsbDeviceList();
    for (uint32_t i = 0; listed == 0 && i < GetKxUsbDeviceCount(); ++i)
        printf("usb:%u %s %s\n", i, GetKxDeviceName(GetKxUsbDeviceHandle(i)), GetKxSerialNumberText(GetKxUsbDeviceHandle(i)));
    CloseKxLib();
    return listed == 0 ? 0 : 1;
}
