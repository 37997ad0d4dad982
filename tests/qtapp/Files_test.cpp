// HEX files without the file dialog: dropped on the window, or picked from
// the last files of this run or an earlier one.
#include "qtapp/AppFixture.h"
#include "qtapp/HexFile.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

class Files : public AppFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        WriteHexFile(hexPath.toStdString(), box->Layout().flash1Start, std::vector<uint8_t>(300, 0x5A));
    }
    QComboBox* PathField(KxLoaderApp& run) { return qobject_cast<QComboBox*>(run.View().Control(ctl::HexFilePath)); }

    QTemporaryDir dir;
    const QString hexPath = dir.filePath(QString::fromUtf16(u"Ampel Süd.hex"));
};

// Read as if chosen in the file dialog, only while "Read *.hex File" could
// be clicked: not before a box is connected.
TEST_F(Files, AFileDroppedOnTheWindowIsReadAsIfChosenInTheFileDialog) {
    Start();
    EXPECT_FALSE(DropFile(app.View(), hexPath)) << "no box connected: refused";
    EXPECT_EQ(Shown(ctl::HexFilePath), QString());
    Click(ctl::Com1);
    EXPECT_TRUE(DropFile(app.View(), hexPath));
    Settle();
    ExpectNoMessage();
    EXPECT_TRUE(dialogs.fileRequests.empty()) << "no file dialog";
    EXPECT_EQ(Shown(ctl::HexFilePath), hexPath);
    EXPECT_EQ(Shown(ctl::Size), QStringLiteral("300"));
    EXPECT_EQ(Shown(ctl::FitMessage), QStringLiteral("Program for FLASH-1 Memory"));
    EXPECT_TRUE(Enabled(ctl::DownloadFile));
    Click(ctl::DownloadFile);
    ExpectNoMessage();
    EXPECT_EQ(box->PeekRange(box->Layout().flash1Start, 300), std::vector<uint8_t>(300, 0x5A));
}

// The next run offers the file read last and opens its file dialog in its
// folder, and opens no link by itself.
TEST_F(Files, TheNextRunOffersTheLastFileAndItsFolderButOpensNoLink) {
    Start();
    Click(ctl::Com1);
    dialogs.fileAnswers = {hexPath};
    Click(ctl::ReadHexFile);
    ExpectNoMessage();
    Click(ctl::Exit);
    ASSERT_TRUE(app.Dialog().HasEnded());

    KxLoaderApp next(QApplication::font(), std::make_unique<LoaderSettings>(SettingsFile()));
    next.View().SetModalDialogs(&dialogs);
    next.Dialog().StartUp();
    next.View().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next.View()));
    Settle();
    ExpectNoMessage();
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(next.View().Control(ctl::Offline))->isChecked());
    EXPECT_EQ(next.Dialog().State().deviceHandle, nullptr);
    EXPECT_EQ(PathField(next)->currentText(), QString()) << "no file is read by itself";
    ASSERT_EQ(PathField(next)->count(), 1);
    EXPECT_EQ(PathField(next)->itemText(0), hexPath);

    ui::Click(next.View().Control(ctl::Com1));
    Settle();
    while (next.View().Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    Settle();
    ExpectNoMessage();
    // The arrow key in the path field picks the file read last: read at once.
    PathField(next)->lineEdit()->setFocus();
    QTest::keyClick(PathField(next)->lineEdit(), Qt::Key_Down);
    Settle();
    ExpectNoMessage();
    EXPECT_EQ(PathField(next)->currentText(), hexPath);
    EXPECT_EQ(qobject_cast<QLabel*>(next.View().Control(ctl::FitMessage))->text(),
              QStringLiteral("Program for FLASH-1 Memory"));

    dialogs.fileRequests.clear();
    ui::Click(next.View().Control(ctl::ReadHexFile));  // cancelled: nothing changes
    ASSERT_EQ(dialogs.fileRequests.size(), 1u);
    EXPECT_EQ(dialogs.fileRequests[0].folder, dir.path());
    EXPECT_EQ(PathField(next)->currentText(), hexPath);
    ui::Click(next.View().Control(ctl::Exit));
}

}  // namespace
