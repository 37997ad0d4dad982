// Enter in the real window: it runs the read or write row from its fields
// and never ends the dialog, so the library stays open and the read image
// stays loaded.
#include "qtapp/AppFixture.h"
#include "qtapp/HexFile.h"

#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

using EnterKey = AppFixture;

// Formerly Enter in any field was "Exit".
TEST_F(EnterKey, RunsTheRowOfItsFieldAndNeverEndsTheDialog) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const kxsim::MemoryLayout layout = box->Layout();
    Start();
    Click(ctl::Com1);
    const QString hexPath = dir.filePath(QStringLiteral("prog.hex"));
    WriteHexFile(hexPath.toStdString(), layout.flash1Start, std::vector<uint8_t>(64, 0x42));
    dialogs.fileAnswers = {hexPath};
    Click(ctl::ReadHexFile);
    ExpectNoMessage();
    QSignalSpy finished(&app.View(), &QDialog::finished);
    app.View().activateWindow();

    const uint32_t address = layout.ramStart + 0x10;
    box->Poke(address, 0x5C);
    Retype(ctl::ReadAddress, QString::asprintf("%X", address));
    QTest::keyClick(Control(ctl::ReadAddress), Qt::Key_Return);
    Settle();
    EXPECT_EQ(Shown(ctl::ByteValue[0]), QStringLiteral("5C"));

    Retype(ctl::WriteAddress, QString::asprintf("%X", address + 1));
    Retype(ctl::WriteData, QStringLiteral("A7"));
    QTest::keyClick(Control(ctl::WriteData), Qt::Key_Enter);
    Settle();
    EXPECT_EQ(box->Peek(address + 1), 0xA7);

    Retype(ctl::DownloadName, QStringLiteral("Ampel"));
    for (int id : {ctl::DownloadName, ctl::ProgramName[0], ctl::Com1, ctl::DeviceList}) {
        Control(id)->setFocus();
        QTest::keyClick(Control(id), Qt::Key_Return);
        Settle();
    }
    ExpectNoMessage();
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(app.Dialog().HasEnded());
    EXPECT_EQ(IsKxLibInit(), KXLIB_ERR_LIB_IS_INITIALIZED);
    EXPECT_TRUE(Enabled(ctl::DownloadFile)) << "the image is still loaded";
    Click(ctl::DownloadFile);
    ExpectNoMessage();
    EXPECT_EQ(box->Program(kxsim::kFlash1).NameText(), "Ampel");
}

}  // namespace
