// A download in the real window over a line as slow as a real one (38400
// baud): the window keeps answering, the progress bar grows, Cancel stops
// the download after a question and leaves the box usable, and closing the
// window during a download asks first and stops it cleanly.
#include "qtapp/AppFixture.h"
#include "qtapp/HexFile.h"

#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// Runs a hex-file download through the real window over COM1, whose pseudo-terminal is slowed to
// kBaud, and checks what the window shows during and after it. SetUp opens COM1, writes and reads
// a hex file of kBlocks 128-byte blocks at the box's flash 1 start, and only then paces the line,
// so just the download runs slowly. Download clicks the button and turns the event loop, calling a
// watch after each turn until the view is no longer busy. Tests use the watch to sample the bar,
// to click Cancel or to close the window, with Yes/No answers scripted in dialogs.
constexpr unsigned kBaud = 38400;
// 48 blocks of 128 bytes each make 6144 bytes; the bar's maximum and its "48 of 48 blocks" text
// follow from this count.
constexpr uint32_t kBlocks = 48;  // about 1.7 s on the paced line

const QString kAskStop = QString::fromUtf16(
    u"Download abbrechen? Flash 1 enthält danach kein Programm.\n\nStop the download? Flash 1 will then hold no "
    u"program.");
const QString kStopped = QString::fromUtf16(
    u"Download abgebrochen: Flash 1 enthält kein gültiges Programm.\n\nDownload stopped: Flash 1 holds no valid "
    u"program.");

class DownloadWindow : public AppFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Start();
        Click(ctl::Com1);
        ExpectNoMessage();
        WriteHexFile(filePath.toStdString(), box->Layout().flash1Start, std::vector<uint8_t>(kBlocks * 128, 0x5A));
        dialogs.fileAnswers = {filePath};
        Click(ctl::ReadHexFile);
        ExpectNoMessage();
        ASSERT_TRUE(Enabled(ctl::DownloadFile));
        // Set last, so opening the port and reading the file above run unpaced.
        comBox.SetPacing(kBaud);
    }
    QProgressBar* Bar() { return qobject_cast<QProgressBar*>(Control(ctl::DownloadProgress)); }

    // Clicks Download File and lets the event loop run; watch sees the window
    // after every turn of the loop until the download has ended.
    void Download(const std::function<void()>& watch) {
        // Not the fixture's Click: its Settle would wait for the download to end, and the watch
        // would never see it running.
        ui::Click(Control(ctl::DownloadFile));
        QDeadlineTimer deadline(60000);
        while (app.View().Busy() && !deadline.hasExpired()) {
            // Short 5 ms turns let the watch see the bar at several values.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (watch) watch();
        }
        ASSERT_FALSE(app.View().Busy());
        Settle();
    }
    bool BoxHoldsAProgram() { return box->Program(kxsim::kFlash1).present; }

    QTemporaryDir dir;
    const QString filePath = dir.filePath(QStringLiteral("long.hex"));
};

TEST_F(DownloadWindow, ThePaintedProgressGrowsAndTheWindowStaysUsable) {
    std::vector<int> values;
    bool waitShown = false;
    Download([&] {
        // Turns before the bar appears are skipped, so the checks below hold only while the
        // download is shown running.
        if (!Bar()->isVisible()) return;
        waitShown = waitShown || Shown(ctl::DownloadStatus) == QStringLiteral("Wait... ");
        EXPECT_EQ(Shown(ctl::DownloadFile), QStringLiteral("Cancel"));
        EXPECT_FALSE(Enabled(ctl::ReadHexFile));
        EXPECT_FALSE(Enabled(ctl::Com1));
        EXPECT_FALSE(Enabled(ctl::DownloadName));
        EXPECT_FALSE(Enabled(ctl::Autostart));
        if (values.empty()) {
            // The drop is tried once, on the first turn that sees the bar.
            EXPECT_FALSE(DropFile(app.View(), filePath)) << "no file is read during a download";
        }
        // Only changes are kept, so two or more values mean the bar was seen moving, and is_sorted
        // then proves it never went back.
        if (values.empty() || values.back() != Bar()->value()) values.push_back(Bar()->value());
    });
    ExpectNoMessage();
    EXPECT_TRUE(waitShown) << "\"Wait... \" from the start";
    ASSERT_GE(values.size(), 2u) << "the bar was seen moving";
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(Bar()->maximum(), static_cast<int>(kBlocks));
    EXPECT_EQ(Bar()->text(), QStringLiteral("48 of 48 blocks (100%)"));
    EXPECT_EQ(Shown(ctl::DownloadStatus), QStringLiteral("Download ok... "));
    EXPECT_EQ(Shown(ctl::DownloadFile), QStringLiteral("Download File"));
    EXPECT_FALSE(Bar()->isVisible());
    EXPECT_TRUE(Enabled(ctl::ReadHexFile));
    EXPECT_TRUE(Enabled(ctl::DownloadName));
    EXPECT_TRUE(Enabled(ctl::Autostart));
    EXPECT_TRUE(BoxHoldsAProgram());
}

TEST_F(DownloadWindow, CancelAsksThenStopsAndTheBoxTakesTheNextDownload) {
    // One Yes, for the single stop question.
    dialogs.yesNoAnswers = {true};
    QString rateLine;
    bool clicked = false;
    Download([&] {
        // Waiting for 3 finished blocks gives the rate line something to show and puts the cancel
        // in the middle of the download.
        if (clicked || Bar()->value() < 3) return;
        rateLine = Shown(ctl::DownloadRate);
        ui::Click(Control(ctl::DownloadFile));
        clicked = true;
    });
    EXPECT_TRUE(rateLine.contains(QStringLiteral(" kB/s, "))) << rateLine.toStdString();
    EXPECT_EQ(dialogs.questions, QStringList{kAskStop});
    EXPECT_EQ(dialogs.messages, QStringList{kStopped});
    dialogs.messages.clear();
    EXPECT_LT(Bar()->value(), static_cast<int>(kBlocks));
    EXPECT_FALSE(BoxHoldsAProgram());
    EXPECT_EQ(Shown(ctl::ProgramName[0]), QStringLiteral("No program saved"));
    EXPECT_EQ(Shown(ctl::DownloadStatus), QStringLiteral("Download stopped... "));

    // Unpaced again, so this second download is quick; it shows that the stopped box still takes a
    // program.
    comBox.SetPacing(0);
    Click(ctl::DownloadFile);
    ExpectNoMessage();
    EXPECT_EQ(Shown(ctl::DownloadStatus), QStringLiteral("Download ok... "));
    EXPECT_TRUE(BoxHoldsAProgram());
}

// Formerly the question stayed open under "Download ok... ", and Yes then
// did nothing.
TEST_F(DownloadWindow, TheStopQuestionClosesByItselfWhenTheDownloadEndsUnderIt) {
    dialogs.yesNoAnswers = {true};
    // The event loop keeps running while the question is open, so the download ends under it;
    // withdrawn counts how often the window closed the question itself.
    dialogs.onQuestion = [&](const QString&) {
        // The user reads the question while the download runs to its end.
        QDeadlineTimer deadline(60000);
        while (app.View().Busy() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    bool clicked = false;
    Download([&] {
        if (clicked || Bar()->value() < 3) return;
        clicked = true;
        ui::Click(Control(ctl::DownloadFile));
    });
    EXPECT_EQ(dialogs.questions, QStringList{kAskStop});
    EXPECT_EQ(dialogs.withdrawn, 1);
    ExpectNoMessage();
    EXPECT_EQ(Shown(ctl::DownloadStatus), QStringLiteral("Download ok... "));
    EXPECT_TRUE(BoxHoldsAProgram());
}

// name becomes the suffix of the test's name; close is one way of closing the window.
struct CloseCase {
    const char* name;
    void (*close)(QWidget*);
};

class CloseDuringDownload : public DownloadWindow, public testing::WithParamInterface<CloseCase> {};

TEST_P(CloseDuringDownload, AsksAndEndsOnlyOnceTheDownloadHasStopped) {
    QSignalSpy finished(&app.View(), &QDialog::finished);
    // The first close is answered No, the second Yes.
    dialogs.yesNoAnswers = {false, true};
    int closes = 0;
    Download([&] {
        // Closes come once the bar reaches 2 blocks and then 4 (closes 0 gives a threshold of 2,
        // closes 1 gives 4); after two closes the watch does nothing.
        if (Bar()->value() < 2 * (closes + 1) || closes == 2) return;
        GetParam().close(&app.View());
        ++closes;
        // Even right after the Yes, the window has not finished: it may end only once the download
        // has stopped.
        EXPECT_EQ(finished.count(), 0) << "No, or not before the download has stopped (close " << closes << ")";
    });
    EXPECT_EQ(dialogs.questions, (QStringList{kAskStop, kAskStop}));
    EXPECT_EQ(dialogs.messages, QStringList{kStopped});
    ASSERT_EQ(finished.count(), 1);
    // The window that was closed during the download ends as rejected.
    EXPECT_EQ(finished.at(0).at(0).toInt(), QDialog::Rejected);
    EXPECT_FALSE(BoxHoldsAProgram());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CloseDuringDownload,
    testing::Values(CloseCase{"CloseControl", [](QWidget* window) { window->close(); }},
                    CloseCase{"Escape", [](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); }}),
    [](const testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

}  // namespace
