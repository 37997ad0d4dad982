// The tests of real libusb against boxes emulated at the usbfs level run
// with umockdev's library preloaded; `--child` runs a step of a test in a
// second process (usbfs/ChildChecks.h).
#include <gtest/gtest.h>

#include <cstring>

#include "sim/usbfs/UsbfsPreload.h"
#include "usbfs/ChildChecks.h"

int main(int argc, char** argv) {
    kxsim::RunUnderUmockdev(argv);
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return RunChildCheck(argc - 2, argv + 2);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
