// One whole day of a user, in the real window against the virtual box: start,
// connect over COM1, read a HEX file, download it to Flash 1 with a name and
// autostart, see the name in the Flash 1 row, start and stop the program,
// read and write a byte, scan USB, pick the interface behind the radio link
// on sub-channel 5, go OFFLINE, exit.
#include "qtapp/AppFixture.h"
#include "qtapp/HexFile.h"

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

using UserDay = AppFixture;

// Each byte is i * 13 + 5 cut to 8 bits, e.g. 5, 18, 31 and at i = 20 the value 265 becomes 9; as
// 13 is odd, any 256 consecutive bytes hold every value once, so a byte stored at a wrong offset
// within such a span changes the comparison.
std::vector<uint8_t> ProgramImage(size_t size) {
    std::vector<uint8_t> image(size);
    for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 13 + 5);
    return image;
}

// The sections share one window, box and connection and must run in this order: the download needs
// the file read before it, and the byte read and write go over the COM1 connection made first.
TEST_F(UserDay, FromStartToExit) {
    const kxsim::MemoryLayout layout = box->Layout();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // A trace at function scope stays on for the whole test; those inside braces add their label
    // only within their block.
    SCOPED_TRACE("start");
    Start();
    EXPECT_EQ(Shown(ctl::VersionLine), QStringLiteral("Kx-Loader Version: 0.02 based on KxLibVer 1.61"));
    EXPECT_TRUE(Checked(ctl::Offline));
    EXPECT_FALSE(Enabled(ctl::ReadHexFile));
    EXPECT_FALSE(Enabled(ctl::ProgramName[0]));
    EXPECT_TRUE(Control(ctl::DeviceList)->isVisible());
    ExpectNoMessage();

    {
        SCOPED_TRACE("connect over COM1");
        Click(ctl::Com1);
        ExpectNoMessage();
        EXPECT_TRUE(Checked(ctl::Com1));
        EXPECT_EQ(Shown(ctl::DeviceTypeText), QStringLiteral("KX Tavo Interface (COM connected)"));
        EXPECT_EQ(Shown(ctl::SerialNumberText), QStringLiteral("12AB34CD (hex) "));
        EXPECT_EQ(Shown(ctl::FirmwareText), QStringLiteral("1.58.00.03"));
        // The start address is padded to six uppercase hex digits with a trailing h.
        EXPECT_EQ(Shown(ctl::StartAddress[0]), QString::asprintf("%.6Xh", layout.flash1Start));
        EXPECT_EQ(Shown(ctl::ProgramName[0]), QString::fromLatin1(kxsim::kDemoProgramName));
        EXPECT_TRUE(Enabled(ctl::ReadHexFile));
        EXPECT_TRUE(Enabled(ctl::StartProgram[0]));
        ExpectTextsWhole();
    }

    const std::vector<uint8_t> image = ProgramImage(1000);
    const QString hexPath = dir.filePath(QString::fromUtf16(u"Ampel-Straße.hex"));
    // The file holds 1000 bytes from flash1Start, so the panel must show flash1Start + 999 as the
    // highest address.
    WriteHexFile(hexPath.toStdString(), layout.flash1Start, image);
    {
        SCOPED_TRACE("read a HEX file");
        // The answer is queued before the click, so the file dialog opened by Read *.hex File gets
        // it at once.
        dialogs.fileAnswers = {hexPath};
        Click(ctl::ReadHexFile);
        ExpectNoMessage();
        ASSERT_EQ(dialogs.fileRequests.size(), 1u);
        EXPECT_EQ(dialogs.fileRequests[0].title, QStringLiteral("Select Tavo-Interface Downloadfile"));
        // *.hex in any letter case and what sdcc writes, then all files (formerly *.hex alone).
        EXPECT_EQ(dialogs.fileRequests[0].filter,
                  QStringLiteral("Tavo-Downloadfile *.hex (*.[hH][eE][xX] *.[iI][hH][xX]);;All files (*)"));
        EXPECT_EQ(Shown(ctl::HexFilePath), hexPath);
        // Min and max addresses show in lowercase hex without padding, unlike the uppercase start
        // address in the Memory Values panel.
        EXPECT_EQ(Shown(ctl::MinAddress), QString::asprintf("%xh", layout.flash1Start));
        EXPECT_EQ(Shown(ctl::MaxAddress), QString::asprintf("%xh", layout.flash1Start + 999));
        EXPECT_EQ(Shown(ctl::Size), QStringLiteral("1000"));
        EXPECT_EQ(Shown(ctl::FitMessage), QStringLiteral("Program for FLASH-1 Memory"));
        EXPECT_TRUE(Enabled(ctl::DownloadName));
        EXPECT_TRUE(Enabled(ctl::DownloadFile));
        EXPECT_TRUE(Enabled(ctl::Autostart));
        ExpectTextsWhole();
    }
    {
        SCOPED_TRACE("download it to Flash 1 with a name and autostart");
        // The name holds ü and €, which the box stores as single CP1252 bytes.
        Retype(ctl::DownloadName, QString::fromUtf16(u"Ampel Süd €"));
        Click(ctl::Autostart);
        Click(ctl::DownloadFile);
        ExpectNoMessage();
        EXPECT_EQ(Shown(ctl::DownloadStatus), QStringLiteral("Download ok... "));
        const kxsim::ProgramSlot stored = box->Program(kxsim::kFlash1);
        EXPECT_TRUE(stored.present);
        // The literal is split after \xFC because a hex escape would otherwise take the following
        // hex digit d into it.
        EXPECT_EQ(stored.NameText(), "Ampel S\xFC" "d \x80");
        EXPECT_EQ(stored.mode, 2);
        // The whole stored range must equal the image byte for byte.
        EXPECT_EQ(box->PeekRange(layout.flash1Start, image.size()), image);
        SCOPED_TRACE("see the name in the Flash 1 row");
        // The row shows the name decoded back from the stored bytes, so both characters survive
        // the round trip.
        EXPECT_EQ(Shown(ctl::ProgramName[0]), QString::fromUtf16(u"Ampel Süd €"));
        ExpectTextsWhole();
    }
    {
        SCOPED_TRACE("start and stop");
        Click(ctl::StartProgram[0]);
        // Start in the Flash 1 row sets the box to mode 1 with program 0; Stop at 431 sets the
        // mode back to 0.
        EXPECT_EQ(box->State().mode, 1);
        EXPECT_EQ(box->State().program, 0);
        Click(ctl::Stop);
        EXPECT_EQ(box->State().mode, 0);
        ExpectNoMessage();
    }
    {
        SCOPED_TRACE("write and read a byte");
        const uint32_t address = layout.ramStart + 0x238;
        // The write address is typed with 0x and lowercase, the read address at 443 as bare
        // uppercase hex: both forms must be taken.
        Retype(ctl::WriteAddress, QString::asprintf("0x%x", address));
        Retype(ctl::WriteData, QStringLiteral("A5"));
        Click(ctl::Write);
        EXPECT_EQ(box->Peek(address), 0xA5);
        // The neighbour byte is set in the box directly, so the read must show a value the window
        // never wrote.
        box->Poke(address + 1, 0x3C);
        Retype(ctl::ReadAddress, QString::asprintf("%X", address));
        Click(ctl::Read);
        ExpectNoMessage();
        // The row address is five uppercase hex digits and a colon.
        EXPECT_EQ(Shown(ctl::ReadRowAddress), QString::asprintf("%.5X:", address));
        // The column labels count along the row's addresses: 08 under the first byte and 00 eight
        // columns on, where the lowest hex digit wraps.
        EXPECT_EQ(Shown(ctl::ByteColumnLabel[0]), QStringLiteral("08"));
        EXPECT_EQ(Shown(ctl::ByteColumnLabel[8]), QStringLiteral("00"));
        EXPECT_EQ(Shown(ctl::ByteValue[0]), QStringLiteral("A5"));
        EXPECT_EQ(Shown(ctl::ByteValue[1]), QStringLiteral("3C"));
        ExpectTextsWhole();
    }
    {
        SCOPED_TRACE("scan USB and pick the interface on radio sub-channel 5");
        // Scanning USB switches the connection to USB and closes the COM1 box.
        Click(ctl::ScanUsb);
        ExpectNoMessage();
        // The COM1 box is closed now: formerly its button stayed checked.
        EXPECT_FALSE(Checked(ctl::Com1));
        EXPECT_TRUE(Checked(ctl::Usb));
        EXPECT_TRUE(Enabled(ctl::DeviceList));
        EXPECT_EQ(List()->count(), 4);  // the interface, the link, the two interfaces behind it
        // The row is found by the serial number text its list line carries.
        const int row = ListRowWith(QString::asprintf("SN: %8.8X", usbBoxes.radio5->Identity().serialNumbers[0]));
        ASSERT_GE(row, 0);
        ui::ClickListRow(List(), row);
        Settle();
        ExpectNoMessage();
        EXPECT_TRUE(Checked(ctl::Usb));
        EXPECT_EQ(Shown(ctl::DeviceTypeText), QStringLiteral("KX Tavo Interface (over VU Vede Vazi)"));
        // The interface's own serial number, as its list line shows it (formerly the link's).
        EXPECT_EQ(Shown(ctl::SerialNumberText),
                  QString::asprintf("%.X (hex) ", usbBoxes.radio5->Identity().serialNumbers[0]));
        EXPECT_EQ(Shown(ctl::ProgramName[0]), QString::fromLatin1(kxsim::kDemoProgramName));
        EXPECT_TRUE(Enabled(ctl::ReadHexFile));
        ExpectTextsWhole();
    }
    {
        SCOPED_TRACE("go OFFLINE");
        // Going offline resets the device texts to dashes, empties the program names and disables
        // the file panel.
        Click(ctl::Offline);
        EXPECT_TRUE(Checked(ctl::Offline));
        EXPECT_EQ(Shown(ctl::DeviceTypeText), QStringLiteral("--- "));
        EXPECT_EQ(Shown(ctl::SerialNumberText), QStringLiteral("---"));
        EXPECT_EQ(Shown(ctl::FirmwareText), QStringLiteral("---  "));
        EXPECT_EQ(Shown(ctl::ProgramName[0]), QString());
        EXPECT_FALSE(Enabled(ctl::ReadHexFile));
    }
    {
        SCOPED_TRACE("exit");
        QSignalSpy finished(&app.View(), &QDialog::finished);
        // Exit must end the dialog as accepted and close the library, so IsKxLibInit no longer
        // reports it initialized.
        Click(ctl::Exit);
        ASSERT_EQ(finished.count(), 1);
        EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Accepted);
        EXPECT_NE(IsKxLibInit(), KXLIB_ERR_LIB_IS_INITIALIZED);
        ExpectNoMessage();
    }
}

// Closing the window ends the dialog once as rejected, but unlike Exit it leaves the library
// initialized.
TEST_F(UserDay, TheCloseControlEndsTheDialogWithoutClosingTheLibrary) {
    Start();
    Click(ctl::Com1);
    QSignalSpy finished(&app.View(), &QDialog::finished);
    app.View().close();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Rejected);
    EXPECT_TRUE(app.Dialog().HasEnded());
    EXPECT_EQ(IsKxLibInit(), KXLIB_ERR_LIB_IS_INITIALIZED);
}

}  // namespace
