// What the user sees in the real window when things go wrong: a port with
// nothing behind it, a machine without USB support, a box that leaves.
#include "qtapp/AppFixture.h"

#include <QDir>

namespace {

using Mishaps = AppFixture;

TEST_F(Mishaps, APortWithNothingBehindItIsReportedAndTheWindowGoesOffline) {
    setenv("KXLIB_COM2", "/nonexistent/kx-port", 1);
    Start();
    Click(ctl::Com2);
    unsetenv("KXLIB_COM2");
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith(QStringLiteral("FEHLER bei OpenKxCommDevice(): KXLIB_ERR_")))
        << dialogs.messages[0].toStdString();
    EXPECT_TRUE(Checked(ctl::Offline));
    EXPECT_EQ(Shown(ctl::DeviceTypeText), QStringLiteral("--- "));
    EXPECT_FALSE(Enabled(ctl::ReadHexFile));
}

// Formerly two boxes, the second ("ungültiger Zeiger") false; the file's name
// comes as the file system spells it, whatever its characters.
TEST_F(Mishaps, AFileThatIsNotThereIsOneMessageWithItsNameAndTheReason) {
    Start();
    Click(ctl::Com1);
    const QString missing = QDir::temp().filePath(QString::fromUtf16(u"Zähler-gibt-es-nicht.hex"));
    dialogs.fileAnswers.push_back(missing);
    Click(ctl::ReadHexFile);
    EXPECT_EQ(dialogs.messages,
              QStringList{QString::fromUtf16(u"FEHLER\nDie Datei kann nicht geöffnet werden: Datei oder Verzeichnis "
                                             u"nicht gefunden\n\nERROR\nThe file cannot be opened: No such file or "
                                             u"directory\n\n") +
                          missing});
    EXPECT_EQ(Shown(ctl::HexFilePath), missing);
    EXPECT_FALSE(Enabled(ctl::DownloadFile));
}

TEST_F(Mishaps, WithoutUsbSupportTheListAndScanAreHiddenAndSerialPortsWork) {
    KxSetUsbDriver(nullptr);
    Start();
    ExpectNoMessage();
    EXPECT_TRUE(Control(ctl::DeviceList)->isHidden());
    EXPECT_TRUE(Control(ctl::ScanUsb)->isHidden());
    EXPECT_TRUE(Control(ctl::Usb)->isVisible());
    ASSERT_EQ(List()->count(), 1);
    EXPECT_EQ(List()->item(0)->text(), QString::fromUtf16(u"Sorry, Your Operating System doesn´t support USB"));
    Click(ctl::Com1);
    ExpectNoMessage();
    EXPECT_EQ(Shown(ctl::DeviceTypeText), QStringLiteral("KX Tavo Interface (COM connected)"));
}

// The real USB driver on a machine without a box: the USB controls stay and
// a scan says that it found none, without an error message.
TEST_F(Mishaps, WithoutABoxTheUsbScanFindsNone) {
    KxSetUsbDriver(nullptr);
    setenv("KXLIB_USB_DRIVER", "libusb", 1);
    unsetenv("KXLIB_USB_IDS");
    Start();
    ExpectNoMessage();
    Click(ctl::Usb);
    ExpectNoMessage();
    EXPECT_TRUE(Control(ctl::DeviceList)->isVisible());
    EXPECT_TRUE(Control(ctl::ScanUsb)->isVisible());
    ASSERT_EQ(List()->count(), 1);
    EXPECT_EQ(List()->item(0)->text(), QString::fromUtf16(u"No kx-devices found / keine kx-Geräte gefunden"));
}

// A box without its udev rule: formerly an empty line stood in its place and
// the last interface behind the VU Vede Vazi was missing from the list.
TEST_F(Mishaps, ABoxThisUserMayNotOpenIsLeftOutAndNamedInANote) {
    usbDriver.SetOpenable(0, false);
    Start();
    Click(ctl::Usb);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages[0].startsWith(QString::fromUtf16(u"HINWEIS\n1 USB-Gerät(e) gefunden")))
        << dialogs.messages[0].toStdString();
    EXPECT_TRUE(dialogs.messages[0].contains(QStringLiteral("1 USB device(s) found that you may not open")));
    const auto serial = [](const std::shared_ptr<kxsim::VirtualBox>& box) {
        return QString::asprintf("SN: %8.8X", box->Identity().serialNumbers[0]);
    };
    ASSERT_EQ(List()->count(), 3);
    EXPECT_TRUE(List()->item(0)->text().contains(QStringLiteral("Tavo VU Vede Vazi")));
    EXPECT_TRUE(List()->item(1)->text().contains(serial(usbBoxes.radio3)));
    EXPECT_TRUE(List()->item(2)->text().contains(serial(usbBoxes.radio5)));
    EXPECT_EQ(ListRowWith(serial(usbBoxes.direct)), -1);
    dialogs.messages.clear();
    ui::ClickListRow(List(), 2);
    Settle();
    ExpectNoMessage();
    EXPECT_EQ(Shown(ctl::DeviceTypeText), QStringLiteral("KX Tavo Interface (over VU Vede Vazi)"));
}

TEST_F(Mishaps, ABoxThatLeavesIsReportedWithItsCodesNameAndText) {
    Start();
    Click(ctl::Com1);
    ExpectNoMessage();
    comBox.HangUp();
    Click(ctl::StartProgram[0]);
    ASSERT_EQ(dialogs.messages.size(), 1);
    const QStringList lines = dialogs.messages[0].split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << dialogs.messages[0].toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("FEHLER bei StartKxProgram(): KXLIB_ERR_")));
    EXPECT_TRUE(lines[0].endsWith(QLatin1Char(' ')));
    EXPECT_FALSE(lines[1].isEmpty());
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("(#E")));
}

// Formerly a click on the selected line did nothing, and Ctrl+click cleared
// it while the panels stayed enabled.
TEST_F(Mishaps, ADeviceThatFailedToOpenIsRetriedByClickingItsLineAgain) {
    Start();
    Click(ctl::ScanUsb);
    const int row = ListRowWith(QString::asprintf("SN: %8.8X", usbBoxes.direct->Identity().serialNumbers[0]));
    ASSERT_GE(row, 0);
    usbDriver.SetOpenable(0, false);
    ui::ClickListRow(List(), row);
    Settle();
    EXPECT_EQ(dialogs.messages.size(), 2) << dialogs.messages.join(u'|').toStdString();
    dialogs.messages.clear();
    EXPECT_FALSE(Enabled(ctl::ReadHexFile));

    usbDriver.SetOpenable(0, true);
    ui::ClickListRow(List(), row);
    Settle();
    ExpectNoMessage();
    EXPECT_EQ(Shown(ctl::DeviceTypeText), QStringLiteral("KX Tavo Interface (USB connected)"));
    EXPECT_TRUE(Enabled(ctl::ReadHexFile));

    ui::ClickListRow(List(), row, Qt::ControlModifier);
    Settle();
    ExpectNoMessage();
    EXPECT_EQ(List()->currentRow(), row);
    EXPECT_TRUE(List()->item(row)->isSelected());
    EXPECT_TRUE(Enabled(ctl::ReadHexFile)) << "still connected";
}

}  // namespace
