// One owner per box on Windows: the lock is a named mutex that another
// process finds taken, that the system frees when its holder dies, and that
// does not depend on the thread that opened the box.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "ChildProcess.h"
#include "kxlib/KxLib.h"
#include "kxlib/UsbTestDevices.h"

namespace {

constexpr const char* kFree = "00000000";
const std::string kInUse = usbtest::SerialText(KXLIB_ERR_USB_DEVICE_IS_IN_USE);

constexpr const char* kHelper = KX_USB_OPEN_HELPER;

// What a second program gets when it opens a box with this serial number.
std::string SecondProgramOpens(uint32_t serial) {
    ChildProcess helper({kHelper, usbtest::SerialText(serial)});
    const std::string line = helper.ReadLine();
    EXPECT_EQ(helper.Wait(), 0) << line;
    return line;
}

// A box of this process, with the simulated driver.
class OwnBox : public ::testing::Test {
protected:
    void SetUp() override {
        driver.AddDevice(usbtest::BoxDevice("Tavo Interface", serial));
        ASSERT_EQ(KxSetUsbDriver(driver.Ops()), 0u);
        ASSERT_EQ(InitKxLib(), 0u);
        ASSERT_EQ(InitKxUsbDeviceList(), 0u);
        handle = GetKxUsbDeviceHandle(0);
        ASSERT_NE(handle, nullptr);
    }
    void TearDown() override {
        CloseKxLib();
        KxSetUsbDriver(nullptr);
    }

    const uint32_t serial = usbtest::ProcessSerial(1);
    kxsim::SimUsbDriver driver;
    KxDeviceHandle handle = nullptr;
};

TEST_F(OwnBox, AnotherProgramFindsTheOpenBoxInUseUntilItIsClosed) {
    EXPECT_EQ(SecondProgramOpens(serial), kFree);
    ASSERT_EQ(OpenKxUsbDevice(handle), 0u);
    EXPECT_EQ(SecondProgramOpens(serial), kInUse);
    ASSERT_EQ(CloseAllKxDevices(), 0u);
    EXPECT_EQ(SecondProgramOpens(serial), kFree);
}

TEST_F(OwnBox, TheBoxOfAProgramThatDiesIsFreeAgain) {
    ChildProcess holder({kHelper, "--hold-own", usbtest::SerialText(serial)});
    ASSERT_EQ(holder.ReadLine(), kFree);
    EXPECT_EQ(OpenKxUsbDevice(handle), KXLIB_ERR_USB_DEVICE_IS_IN_USE);
    holder.Kill();
    EXPECT_EQ(OpenKxUsbDevice(handle), 0u) << "the system let go of the dead holder's lock";
}

// A thread that opened a box may end long before the box is closed, and
// the close may come from another thread (the window works off its GUI
// thread): the box stays held all that time, and the close frees it.
TEST_F(OwnBox, TheLockDoesNotBelongToTheThreadThatOpened) {
    uint32_t opened = 1;
    std::thread([&] { opened = OpenKxUsbDevice(handle); }).join();
    ASSERT_EQ(opened, 0u);
    EXPECT_EQ(SecondProgramOpens(serial), kInUse) << "held after the opening thread ended";
    uint32_t closed = 1;
    std::thread([&] { closed = CloseAllKxDevices(); }).join();
    EXPECT_EQ(closed, 0u);
    EXPECT_EQ(SecondProgramOpens(serial), kFree);
}

TEST_F(OwnBox, ASecondOpenInTheSameProgramFindsTheBoxInUse) {
    driver.AddDevice(usbtest::BoxDevice("Tavo Interface", serial));  // the same box, listed twice
    ASSERT_EQ(InitKxUsbDeviceList(), 0u);
    ASSERT_EQ(OpenKxUsbDevice(GetKxUsbDeviceHandle(0)), 0u);
    EXPECT_EQ(OpenKxUsbDevice(GetKxUsbDeviceHandle(1)), KXLIB_ERR_USB_DEVICE_IS_IN_USE);
}

}  // namespace
