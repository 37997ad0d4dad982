// What the user sees with a box on USB and no setting at all: the window
// lists the box through libusb, opens it on a click and shows what it holds.
#include <stdlib.h>

#include "qtapp/AppFixture.h"
#include "loader/LoaderTexts.h"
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

    // Runs the event loop until `shown` holds; false after a long wait that
    // only a fault takes.
    template <typename Shown>
    bool SettleUntil(Shown shown) {
        QDeadlineTimer deadline(20000);
        while (!shown() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        Settle();
        return shown();
    }
    // A box whose serial number belongs to this process, on its own port.
    size_t PlugBox(uint32_t serial, uint8_t port) {
        kxsim::BoxIdentity identity = kxsim::DemoIdentity();
        identity.serialNumbers = {usbtest::ProcessSerial(serial), 1, 2};
        boxes.push_back(kxsim::MakeDemoBox(identity));
        return testbed.AddDevice(kxsim::MakeSimUsbDevice(identity, boxes.back()),
                                 {1, port, static_cast<uint8_t>(port + 4)});
    }

    kxsim::UsbfsTestbed testbed;
    std::vector<std::shared_ptr<kxsim::VirtualBox>> boxes;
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

// Through libusb's hotplug events: the list follows the cable, also while a
// box is open, and the open box pulled out closes its link with one message.
TEST_F(UsbWindow, TheListFollowsBoxesPluggedInAndPulledOut) {
    Start();
    Click(ctl::Usb);
    ASSERT_FALSE(List()->isEnabled()) << "no box yet";

    const size_t first = PlugBox(1, 3);
    const size_t second = PlugBox(2, 4);
    ASSERT_TRUE(SettleUntil([this] { return List()->isEnabled() && List()->count() == 2; }));
    ExpectNoMessage();
    const QString firstSerial = QString::asprintf("SN: %8.8X", usbtest::ProcessSerial(1));
    const int firstRow = ListRowWith(firstSerial);
    ASSERT_GE(firstRow, 0);
    ui::ClickListRow(List(), firstRow);
    Settle();
    ExpectNoMessage();
    ASSERT_TRUE(Enabled(ctl::ReadHexFile));

    // Other boxes going and coming are listed around the open one, which
    // stays open and selected.
    testbed.Unplug(second);
    ASSERT_TRUE(SettleUntil([this] { return List()->count() == 1; }));
    PlugBox(3, 5);
    const QString thirdSerial = QString::asprintf("SN: %8.8X", usbtest::ProcessSerial(3));
    ASSERT_TRUE(SettleUntil([&] { return ListRowWith(thirdSerial) >= 0; }));
    ExpectNoMessage();
    EXPECT_EQ(List()->count(), 2);
    EXPECT_EQ(List()->currentRow(), ListRowWith(firstSerial));
    EXPECT_TRUE(Enabled(ctl::ReadHexFile));
    EXPECT_EQ(Shown(ctl::DeviceTypeText), QStringLiteral("KX Tavo Interface (USB connected)"));

    testbed.Unplug(first);
    ASSERT_TRUE(SettleUntil([this] { return !dialogs.messages.isEmpty(); }));
    QTest::qWait(500);
    Settle();
    EXPECT_EQ(dialogs.messages, QStringList{QString::fromLatin1(texts::UsbBoxUnplugged)});
    dialogs.messages.clear();
    EXPECT_TRUE(Checked(ctl::Offline));
    EXPECT_FALSE(Enabled(ctl::ReadHexFile));
    EXPECT_FALSE(Enabled(ctl::MemoryBlocksGroup));
    EXPECT_EQ(List()->count(), 1);
    EXPECT_EQ(ListRowWith(thirdSerial), 0) << "the box left";
}

}  // namespace
