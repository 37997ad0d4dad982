// A second process for the USB tests, linked to libkxlib.so as a program is.
//   usb_open_helper SERIAL-HEX  builds the same one-device set as the test (a
//                               Tavo Interface with that serial number), lists
//                               it, opens it and prints the result in hex.
//   usb_open_helper --list      lists whatever driver InitKxLib binds by
//                               itself and prints one line per device.
//   usb_open_helper --hold N    lists likewise, opens device N, prints the
//                               result in hex and keeps the device open until
//                               its standard input ends.
//   usb_open_helper --watch N   lists likewise, then N times waits for a USB
//                               change, prints "change" and the result in
//                               hex, and lists again.
//   usb_open_helper --hold-own SERIAL-HEX
//                               opens its own device as the first form does
//                               and keeps it open until its input ends.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kxlib/KxLib.h"
#include "kxlib/UsbTestDevices.h"

namespace {

void PrintListing(uint32_t init) {
    const uint32_t list = InitKxUsbDeviceList();
    std::printf("%08X %08X %u\n", init, list, GetKxUsbDeviceCount());
    for (uint32_t i = 0; i < GetKxUsbDeviceCount(); ++i) {
        KxDeviceHandle handle = GetKxUsbDeviceHandle(i);
        std::printf("%u|%s|%s|%s\n", GetKxDeviceTyp(handle), GetKxDeviceName(handle),
                    GetKxSerialNumberText(handle), GetKxFirmwareText(handle));
    }
    std::fflush(stdout);
}

int ListBoundDriver() {
    PrintListing(InitKxLib());
    CloseKxLib();
    return 0;
}

int WatchBoundDriver(const char* timesText) {
    const uint32_t init = InitKxLib();
    PrintListing(init);
    uint32_t seen = 0;
    for (unsigned long times = std::strtoul(timesText, nullptr, 10); times > 0; --times) {
        std::printf("change %08X\n", WaitKxUsbChange(&seen, 60000));
        PrintListing(init);
    }
    CloseKxLib();
    return 0;
}

// Keeps what is open until standard input ends.
void HoldUntilInputEnds() {
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
}

int OpenOwnDevice(const char* serialText, bool hold) {
    const auto serial = static_cast<uint32_t>(std::strtoul(serialText, nullptr, 16));
    kxsim::SimUsbDriver driver;
    driver.AddDevice(usbtest::BoxDevice("Tavo Interface", serial));
    if (KxSetUsbDriver(driver.Ops()) != 0 || InitKxLib() != 0 || InitKxUsbDeviceList() != 0) {
        return 3;
    }
    std::printf("%08X\n", OpenKxUsbDevice(GetKxUsbDeviceHandle(0)));
    if (hold) HoldUntilInputEnds();
    CloseKxLib();
    return 0;
}

int HoldBoundDevice(const char* indexText) {
    InitKxLib();
    InitKxUsbDeviceList();
    const auto index = static_cast<uint32_t>(std::strtoul(indexText, nullptr, 10));
    std::printf("%08X\n", OpenKxUsbDevice(GetKxUsbDeviceHandle(index)));
    HoldUntilInputEnds();
    CloseKxLib();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--hold") == 0) return HoldBoundDevice(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--watch") == 0) return WatchBoundDriver(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--hold-own") == 0) return OpenOwnDevice(argv[2], true);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SERIAL-HEX | --list | --hold N | --watch N | --hold-own SERIAL-HEX\n",
                     argv[0]);
        return 2;
    }
    return std::strcmp(argv[1], "--list") == 0 ? ListBoundDriver() : OpenOwnDevice(argv[1], false);
}
