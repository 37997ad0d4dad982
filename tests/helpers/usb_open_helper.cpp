// The second process of the device exclusivity tests: builds the same one
// device set as the test (a Tavo Interface with the serial number given as
// argument), lists it, opens it, and prints the result code in hex.
#include <cstdio>
#include <cstdlib>

#include "kxlib/KxLib.h"
#include "kxlib/UsbTestDevices.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SERIAL-HEX\n", argv[0]);
        return 2;
    }
    const auto serial = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 16));
    kxsim::SimUsbDriver driver;
    driver.AddDevice(usbtest::Device("Tavo Interface", serial));
    if (KxSetUsbDriver(driver.Ops()) != 0 || InitKxLib() != 0 || InitKxUsbDeviceList() != 0) {
        return 3;
    }
    std::printf("%08X\n", OpenKxUsbDevice(GetKxUsbDeviceHandle(0)));
    CloseKxLib();
    return 0;
}
