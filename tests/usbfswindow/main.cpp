// The window against boxes on an emulated USB, through real libusb: runs
// with umockdev's library preloaded.
#include <gtest/gtest.h>

#include "sim/usbfs/UsbfsPreload.h"

int main(int argc, char** argv) {
    kxsim::RunUnderUmockdev(argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
