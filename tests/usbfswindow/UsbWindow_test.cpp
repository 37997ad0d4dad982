// What the user sees with a box on USB and no setting at all: the window
// lists the box through libusb, opens it on a click and shows what it holds.
#include <stdlib.h>

#include "qtapp/AppFixture.h"
#include "kxlib/UsbTestDevices.h"
#include "sim/usbfs/UsbfsTestbed.h"

namespace {

// The window of AppFixture, with the default USB driver instead of the
// simulated one.
class UsbWindow : public AppFixture {
protected:
    UsbWindow() {
        KxSetUsbDriver(nullptr);
        unsetenv("KXLIB_USB_DRIVER");
        setenv("KXLIB_USB_IDS", "4b58:0001", 1);
    }
    // The library lets go of the emulated devices before they go.
    ~UsbWindow() override {
        if (IsKxLibInit() == KXLIB_ERR_LIB_IS_INITIALIZED) CloseKxLib();
        unsetenv("KXLIB_USB_IDS");
    }

    kxsim::UsbfsTestbed testbed;
};

TEST_F(UsbWindow, ListsOpensAndShowsABoxOnUsb) {
    kxsim::BoxIdentity identity = kxsim::DemoIdentity();
    identity.serialNumbers = {usbtest::ProcessSerial(), 1, 2};
    auto usbBox = kxsim::MakeDemoBox(identity);
    testbed.AddDevice(kxsim::MakeSimUsbDevice(identity, usbBox), {1, 3, 7});

    Start();
    Click(ctl::Usb);
    ExpectNoMessage();
    ASSERT_EQ(List()->count(), 1);
    const QString serial = QString::asprintf("SN: %8.8X", usbtest::ProcessSerial());
    EXPECT_EQ(ListRowWith(serial), 0) << List()->item(0)->text().toStdString();

    ui::ClickListRow(List(), 0);
    Settle();
    ExpectNoMessage();
    EXPECT_EQ(Shown(ctl::DeviceTypeText), QStringLiteral("KX Tavo Interface (USB connected)"));
    EXPECT_EQ(Shown(ctl::ProgramName[0]), QString::fromLatin1(kxsim::kDemoProgramName));
    EXPECT_TRUE(Enabled(ctl::ReadHexFile));
}

}  // namespace
