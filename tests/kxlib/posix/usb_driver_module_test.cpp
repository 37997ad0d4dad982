// The driver module that InitKxLib loads beside libkxlib.so when
// KXLIB_USB_DRIVER is "sim", seen from a program; "none" gives no USB
// support.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kxlib/UsbTestDevices.h"

namespace {

std::string RunHelper(const std::string& arguments) {
    const std::string command = arguments + " " + KX_USB_OPEN_HELPER + " --list";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            output += buffer;
        }
        pclose(pipe);
    }
    return output;
}

TEST(UsbDriverModule, ProgramFindsTheDefaultDevicesBesideTheLibrary) {
    EXPECT_EQ(RunHelper("env KXLIB_USB_DRIVER=sim"), usbtest::kDefaultDevicesListed);
    EXPECT_EQ(RunHelper("env KXLIB_USB_DRIVER=none"), "E0001107 E000128B 0\n");
}

}  // namespace
