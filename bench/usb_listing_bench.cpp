// What USB costs a start of KxLoader on this machine: InitKxLib with the
// libusb driver, and "Scan USB" (a fresh libusb listing of every USB device,
// filtered by the id table) when no box is plugged in.  Prints the least, the
// median and the most of N rounds in milliseconds.  With --emulated N the machine is
// a umockdev testbed with N USB devices of other makers (this machine may
// have no USB at all).
//   usb_listing_bench [ROUNDS] [--emulated N]
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/BenchStats.h"
#include "kxlib/KxLib.h"
#include "sim/SimUsbDriver.h"
#include "sim/usbfs/UsbfsPreload.h"
#include "sim/usbfs/UsbfsTestbed.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void Print(const char* what, const std::vector<double>& times) {
    std::printf("%-34s %s\n", what, bench::Describe(bench::SpreadOf(times), "ms").c_str());
}

// N devices that are no boxes: another maker's ids, on ports 1..N of bus 1.
std::unique_ptr<kxsim::UsbfsTestbed> OtherDevices(int count) {
    auto testbed = std::make_unique<kxsim::UsbfsTestbed>();
    for (int i = 0; i < count; ++i) {
        kxsim::SimUsbDeviceSpec device =
            kxsim::MakeSimUsbDevice(kxsim::SimUsbIdentity{"Keyboard", "0001", "", 0}, nullptr);
        device.deviceDescriptor[8] = 0x34;  // vendor 0x1234
        device.deviceDescriptor[9] = 0x12;
        testbed->AddDevice(device, {1, static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i + 2)});
    }
    return testbed;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    std::unique_ptr<kxsim::UsbfsTestbed> testbed;
    if (argc > 3 && std::strcmp(argv[2], "--emulated") == 0) {
        kxsim::RunUnderUmockdev(argv);
        testbed = OtherDevices(std::atoi(argv[3]));
    }
    setenv("KXLIB_USB_DRIVER", "libusb", 1);
    std::vector<double> init;
    std::vector<double> listing;
    uint32_t listed = 0;
    uint32_t count = 0;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        if (InitKxLib() != 0) {
            std::fprintf(stderr, "InitKxLib failed\n");
            return 1;
        }
        const auto initialised = Clock::now();
        listed = InitKxUsbDeviceList();
        const auto scanned = Clock::now();
        count = GetKxUsbDeviceCount();  // while listed: a closed library lists nothing
        CloseKxLib();
        init.push_back(Ms(start, initialised));
        listing.push_back(Ms(initialised, scanned));
    }
    std::printf("%d rounds, listing answers %08X with %u boxes\n", rounds, listed, count);
    Print("InitKxLib", init);
    Print("InitKxUsbDeviceList (Scan USB)", listing);
    CloseKxLib();
    return 0;
}
