// A download under way: its progress in the panel, the Cancel button with
// its question, and closing the dialog meanwhile.
#include "LoaderFixture.h"

#include "loader/DownloadProgress.h"
#include "loader/LoaderTexts.h"

namespace loadertest {
namespace {

// The image built below has kBlocks*128-5 bytes, and the tests expect a total of exactly kBlocks,
// so the short last block counts as a whole one.
constexpr uint32_t kBlocks = 20;
const std::string kAskStop =
    "Download abbrechen? Flash 1 enth\xE4lt danach kein Programm.\n\nStop the download? Flash 1 will then hold no "
    "program.";
const std::string kStopped =
    "Download abgebrochen: Flash 1 enth\xE4lt kein g\xFCltiges Programm.\n\nDownload stopped: Flash 1 holds no valid "
    "program.";

// Each test starts from a dialog that is connected and holds a read image with a typed name. The
// test's own Click on DownloadFile then starts the download.
class DownloadUnderWay : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        StartDialog();
        ConnectCom1();
        view.fileAnswers.push_back(file.Path());
        Click(ctl::ReadHexFile);
        // A message here would mean the file was not taken in. A fatal failure in SetUp keeps the
        // test body from running without an image.
        ASSERT_TRUE(view.messages.empty());
        view.TypeText(ctl::DownloadName, "Under way");
    }
    // Runs act once, when the bar shows `at` blocks done.
    void AtBlock(uint32_t at, std::function<void()> act) {
        // The hook sees every progress report. Only the first report whose done equals at runs
        // act, because the hook is then removed. If the bar never shows at, act never runs.
        view.onProgress = [this, at, act](const RecordingView::ProgressReport& report) {
            if (report.done != at) return;
            // Assigning nullptr below destroys the running lambda and its captured act, so act is
            // copied out first and called from the copy.
            const std::function<void()> run = act;  // clearing onProgress destroys this closure
            view.onProgress = nullptr;
            run();
        };
    }
    bool BoxHoldsTheProgram() const { return box->Program(kxsim::kFlash1).present; }

    // There are 2555 bytes starting at 0x10000, which the tests treat as a Flash 1 image.
    HexFile file{HexImageText(0x10000, kBlocks * 128 - 5)};
};

TEST_F(DownloadUnderWay, ShowsBlocksDoneOfTotalTheDownloadButtonIsCancelAndNameAndAutostartAreLocked) {
    // At 3 of 20 blocks the bar reads 15%. The checks run inside the download, while the controls
    // are locked.
    AtBlock(3, [&] {
        EXPECT_EQ(view.Text(ctl::DownloadStatus), "Wait... ");
        EXPECT_EQ(view.Text(ctl::DownloadFile), "Cancel");
        EXPECT_TRUE(view.Enabled(ctl::DownloadFile));
        EXPECT_FALSE(view.Enabled(ctl::ReadHexFile));
        // Formerly the name and Autostart took input while the download ran.
        EXPECT_FALSE(view.Enabled(ctl::DownloadName));
        EXPECT_FALSE(view.Enabled(ctl::NameLabel));
        EXPECT_FALSE(view.Enabled(ctl::Autostart));
        EXPECT_TRUE(view.Visible(ctl::DownloadProgress));
        EXPECT_TRUE(view.Visible(ctl::DownloadRate));
        EXPECT_EQ(view.Text(ctl::DownloadProgress), "3 of 20 blocks (15%)");
    });
    EXPECT_FALSE(view.Visible(ctl::DownloadProgress)) << "only while a download runs";
    // The Click returns only after the download ends, so everything below sees the finished state.
    // The AtBlock checks ran inside this call.
    Click(ctl::DownloadFile);

    EXPECT_TRUE(view.messages.empty());
    EXPECT_TRUE(view.questions.empty());
    // A download that runs to the end reports at least kBlocks+1 times, from 0 up to 20 done.
    ASSERT_GE(view.progressReports.size(), kBlocks + 1);
    EXPECT_EQ(view.progressReports.front().done, 0u);
    EXPECT_EQ(view.progressReports.front().text, "0 of 20 blocks (0%)");
    // The done count may repeat but never falls, and the total never changes.
    for (size_t i = 1; i < view.progressReports.size(); ++i) {
        EXPECT_GE(view.progressReports[i].done, view.progressReports[i - 1].done) << i;
        EXPECT_EQ(view.progressReports[i].total, kBlocks);
    }
    EXPECT_EQ(view.progressReports.back().done, kBlocks);
    EXPECT_EQ(view.progressReports.back().text, "20 of 20 blocks (100%)");

    EXPECT_EQ(view.Text(ctl::DownloadStatus), "Download ok... ");
    EXPECT_EQ(view.Text(ctl::DownloadFile), "Download File");
    EXPECT_FALSE(view.Visible(ctl::DownloadProgress));
    EXPECT_FALSE(view.Visible(ctl::DownloadRate));
    for (int id : {ctl::DownloadName, ctl::NameLabel, ctl::Autostart}) EXPECT_TRUE(view.Enabled(id)) << id;
    EXPECT_TRUE(BoxHoldsTheProgram());
    EXPECT_EQ(view.Text(ctl::ProgramName[0]), "Under way");
}

TEST_F(DownloadUnderWay, CancelAsksAndYesStopsItLeavingTheBlockEmptyAndTheBoxUsable) {
    view.yesNoAnswers = {true};
    // The Click inside act presses the same button, which now reads Cancel, while the download
    // runs. The one scripted Yes answers the question.
    AtBlock(5, [&] { Click(ctl::DownloadFile); });
    Click(ctl::DownloadFile);

    EXPECT_EQ(view.questions, std::vector<std::string>{kAskStop});
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{kStopped});
    // The last report stays below 20, so blocks after the current one were never sent.
    EXPECT_LT(view.progressReports.back().done, kBlocks) << "stopped after the current block";
    EXPECT_FALSE(BoxHoldsTheProgram());
    EXPECT_EQ(view.Text(ctl::ProgramName[0]), "No program saved") << "the box was read again";
    EXPECT_EQ(view.Text(ctl::DownloadStatus), "Download stopped... ");
    EXPECT_EQ(view.Text(ctl::DownloadFile), "Download File");
    EXPECT_FALSE(dialog->Busy());

    // The same image goes again, to the end.
    Click(ctl::DownloadFile);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.Text(ctl::DownloadStatus), "Download ok... ");
    EXPECT_TRUE(BoxHoldsTheProgram());
}

TEST_F(DownloadUnderWay, CancelAnsweredNoGoesOn) {
    // The question is still asked, but the download goes on to its end.
    AtBlock(5, [&] { Click(ctl::DownloadFile); });  // no answer scripted: No
    Click(ctl::DownloadFile);
    EXPECT_EQ(view.questions, std::vector<std::string>{kAskStop});
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.Text(ctl::DownloadStatus), "Download ok... ");
    EXPECT_TRUE(BoxHoldsTheProgram());
}

// Formerly the question outlived the download: "Download ok... " stood under
// it, and Yes then did nothing.
TEST_F(DownloadUnderWay, TheStopQuestionGoesByItselfWhenTheDownloadEndsFirst) {
    // With holdWork set, Click returns while the download is held, so the test can press Cancel
    // before it ends.
    view.holdWork = true;
    Click(ctl::DownloadFile);
    ASSERT_TRUE(view.WorkHeld());
    view.yesNoAnswers = {true};
    std::string statusUnderTheQuestion;
    // FinishWork ends the download inside the question, and the status is recorded at that moment.
    view.onQuestion = [&](const std::string&) {
        view.FinishWork();  // the download ends while the question is open
        statusUnderTheQuestion = view.Text(ctl::DownloadStatus);
    };
    Click(ctl::DownloadFile);  // Cancel

    EXPECT_EQ(view.questions, std::vector<std::string>{kAskStop});
    EXPECT_EQ(view.withdrawnQuestions, 1);
    // The Yes stays queued, which shows the withdrawn question never read an answer.
    EXPECT_EQ(view.yesNoAnswers.size(), 1u) << "the withdrawn question took no answer";
    EXPECT_EQ(statusUnderTheQuestion, "Download ok... ");
    EXPECT_TRUE(view.messages.empty());
    EXPECT_TRUE(BoxHoldsTheProgram());
    EXPECT_EQ(view.Text(ctl::DownloadStatus), "Download ok... ");
    EXPECT_FALSE(dialog->Busy());
    // The download ending under the question does not end the dialog.
    EXPECT_FALSE(dialog->HasEnded());
}

// Each case holds the ending method to call, the scripted answer, and the end reason the dialog
// should report. Running means no end took place.
struct EndCase {
    const char* name;
    void (KxLoaderDlg::*end)();
    bool yes;
    DialogEnd how;  // Running: the dialog stays
};

class EndDuringDownload : public DownloadUnderWay, public testing::WithParamInterface<EndCase> {};

TEST_P(EndDuringDownload, AsksFirstAndEndsOnlyAfterAStop) {
    std::vector<DialogEnd> ends;
    // The handler records each end and checks that the download had already stopped when it ran.
    dialog->SetEndHandler([&](DialogEnd how) {
        ends.push_back(how);
        EXPECT_FALSE(dialog->Busy()) << "the download has stopped first";
    });
    view.yesNoAnswers = {GetParam().yes};
    // The end is requested at block 4. Right after the call no end has happened, so the dialog
    // waits for the download to stop.
    AtBlock(4, [&] {
        ((*dialog).*GetParam().end)();
        EXPECT_TRUE(ends.empty()) << "not during the download";
    });
    Click(ctl::DownloadFile);

    EXPECT_EQ(view.questions, std::vector<std::string>{kAskStop});
    EXPECT_EQ(dialog->EndReason(), GetParam().how);
    // The end handler runs once for a Yes and never for a No.
    EXPECT_EQ(ends.size(), GetParam().how == DialogEnd::Running ? 0u : 1u);
    // A No lets the download finish, so Flash 1 holds the program. A Yes leaves Flash 1 empty.
    EXPECT_EQ(BoxHoldsTheProgram(), !GetParam().yes);
    EXPECT_EQ(TakeMessages(), GetParam().yes ? std::vector<std::string>{kStopped} : std::vector<std::string>{});
}

// The name field becomes the suffix of each generated test's name.
INSTANTIATE_TEST_SUITE_P(
    Ends, EndDuringDownload,
    testing::Values(EndCase{"CloseYes", &KxLoaderDlg::OnCancel, true, DialogEnd::Cancelled},
                    EndCase{"CloseNo", &KxLoaderDlg::OnCancel, false, DialogEnd::Running},
                    EndCase{"ExitYes", &KxLoaderDlg::OnExit, true, DialogEnd::Confirmed},
                    EndCase{"ExitNo", &KxLoaderDlg::OnExit, false, DialogEnd::Running}),
    [](const testing::TestParamInfo<EndCase>& info) { return info.param.name; });

// Closing the window during a download asks first; when the download ends
// while that question is open, nothing is left to stop and the window ends.
class EndWhenTheDownloadFinishesUnderTheQuestion : public EndDuringDownload {};

// The end call asks the stop question, and onQuestion finishes the held download inside it. The
// question is withdrawn without an answer, and the dialog still ends with the case's reason.
TEST_P(EndWhenTheDownloadFinishesUnderTheQuestion, WithdrawsItAndEnds) {
    view.holdWork = true;
    Click(ctl::DownloadFile);
    view.yesNoAnswers = {GetParam().yes};
    view.onQuestion = [&](const std::string&) { view.FinishWork(); };
    ((*dialog).*GetParam().end)();
    EXPECT_EQ(view.withdrawnQuestions, 1);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_TRUE(BoxHoldsTheProgram());
    EXPECT_EQ(dialog->EndReason(), GetParam().how);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EndWhenTheDownloadFinishesUnderTheQuestion,
    testing::Values(EndCase{"Close", &KxLoaderDlg::OnCancel, true, DialogEnd::Cancelled},
                    EndCase{"Exit", &KxLoaderDlg::OnExit, true, DialogEnd::Confirmed}),
    [](const testing::TestParamInfo<EndCase>& info) { return info.param.name; });

TEST(DownloadFigures, TextsForTheBarAndTheRateLine) {
    // 3071 of 6144 is 49.98%, shown as 49, so the percentage is cut, not rounded. A total of 0
    // gives 0% with no division.
    EXPECT_EQ(BlocksText(0, 6144), "0 of 6144 blocks (0%)");
    EXPECT_EQ(BlocksText(3071, 6144), "3071 of 6144 blocks (49%)");
    EXPECT_EQ(BlocksText(6144, 6144), "6144 of 6144 blocks (100%)");
    EXPECT_EQ(BlocksText(0, 0), "0 of 0 blocks (0%)");
    EXPECT_EQ(RateText(0, 0.0, 1000), " ") << "no rate before the first block";
    // 3500 in 1.0 gives 3.5 kB/s. The remaining 437500 at 3500 per second is 125 s, shown as 2:05.
    EXPECT_EQ(RateText(3500, 1.0, 3500 * 125), "3.5 kB/s, 2:05 left");
    EXPECT_EQ(RateText(1000, 0.5, 0), "2.0 kB/s, 0:00 left");
    // 360000 at 100 per second is 3600 s, shown as 60:00, so minutes do not roll over into hours.
    EXPECT_EQ(RateText(100, 1.0, 100 * 3600), "0.1 kB/s, 60:00 left");
}

}  // namespace
}  // namespace loadertest
