// Work that waits for the box runs in the background: meanwhile the controls
// that start work are disabled, other commands are dropped, and an end the
// user asks for waits for the work.
#include "LoaderFixture.h"

#include "loader/ControlLockView.h"

namespace loadertest {
namespace {

// Holds every piece of work the dialog hands to the view until FinishWork runs it. The
// work-starting clicks in these tests can then see the dialog in mid-work.
class BackgroundWork : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        StartDialog();
        // Set only after StartDialog, so start-up runs as it does in the other tests and only work
        // started by later clicks is held.
        view.holdWork = true;
    }
    // Clicks Com1 and leaves the connect running.
    void StartConnect() {
        Click(ctl::Com1);
        // Both must hold before a test acts, or its checks would run against work that has already
        // ended.
        ASSERT_TRUE(view.WorkHeld());
        ASSERT_TRUE(dialog->Busy());
    }
};

TEST_F(BackgroundWork, TheControlsThatStartWorkAreDisabledUntilItEnds) {
    StartConnect();
    for (int id : panels::StartsWork) EXPECT_FALSE(view.Enabled(id)) << id;
    EXPECT_TRUE(view.Enabled(ctl::Exit)) << "the user can still leave";
    // Exactly "---" without the trailing space that ExpectNoDeviceShown expects, so the field is
    // still as start-up set it.
    EXPECT_EQ(view.Text(ctl::DeviceTypeText), "---") << "nothing is shown before the box has answered";

    // FinishWork runs the held work and reports whether there was any.
    ASSERT_TRUE(view.FinishWork());
    EXPECT_FALSE(dialog->Busy());
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.Text(ctl::DeviceTypeText), "KX Tavo Interface (COM connected)");
    for (int id : {ctl::Offline, ctl::Com1, ctl::Com2, ctl::Usb, ctl::ScanUsb, ctl::Read, ctl::Write,
                   ctl::ReadHexFile, ctl::Stop}) {
        EXPECT_TRUE(view.Enabled(id)) << id;
    }
    EXPECT_FALSE(view.Enabled(ctl::DownloadFile)) << "no file read: as the connect left it";
    EXPECT_FALSE(view.Enabled(ctl::StartProgram[0])) << "no program stored: as the connect left it";
    EXPECT_FALSE(view.Enabled(ctl::DeviceList)) << "no list scanned: as start-up left it";
}

TEST_F(BackgroundWork, ACommandDuringWorkIsDropped) {
    StartConnect();
    // OnCommand still returns true for a dropped command, so the caller sees it as handled.
    EXPECT_TRUE(dialog->OnCommand(ctl::ScanUsb));
    EXPECT_TRUE(dialog->OnCommand(ctl::Offline));
    EXPECT_TRUE(view.ListTexts().empty()) << "no scan started";
    ASSERT_TRUE(view.FinishWork());
    EXPECT_FALSE(view.WorkHeld()) << "no second piece of work was queued";
    // Radio 1 is the one Click(ctl::Com1) checks, so the connect's result is still in place.
    EXPECT_EQ(view.CheckedRadio(), 1) << "still connected: OFFLINE was dropped";
    EXPECT_NE(dialog->State().deviceHandle, nullptr);
}

// One way of ending: the dialog method to call, the end its handler must receive, and the value
// IsKxLibInit must return afterwards.
struct EndCase {
    const char* name;
    void (KxLoaderDlg::*end)();
    DialogEnd how;
    uint32_t libraryAfter;
};

class EndDuringWork : public BackgroundWork, public testing::WithParamInterface<EndCase> {};

TEST_P(EndDuringWork, WaitsForTheWorkAndThenEnds) {
    std::vector<DialogEnd> ends;
    dialog->SetEndHandler([&](DialogEnd how) { ends.push_back(how); });
    StartConnect();
    ((*dialog).*GetParam().end)();
    EXPECT_TRUE(ends.empty()) << "not while the box is being talked to";
    // The library stays initialized while the end waits for the connect.
    EXPECT_EQ(IsKxLibInit(), KXLIB_ERR_LIB_IS_INITIALIZED);
    ASSERT_TRUE(view.FinishWork());
    EXPECT_EQ(ends, std::vector<DialogEnd>{GetParam().how});
    // After Exit the library is closed, while OnCancel leaves it initialized, as the two cases
    // below expect.
    EXPECT_EQ(IsKxLibInit(), GetParam().libraryAfter);
    EXPECT_TRUE(view.messages.empty());
}

// The name generator uses EndCase::name, so the two instances are named Exit and CloseControl.
INSTANTIATE_TEST_SUITE_P(
    Ends, EndDuringWork,
    testing::Values(EndCase{"Exit", &KxLoaderDlg::OnExit, DialogEnd::Confirmed, KXLIB_ERR_LIB_IS_NOT_INITIALIZED},
                    EndCase{"CloseControl", &KxLoaderDlg::OnCancel, DialogEnd::Cancelled,
                            KXLIB_ERR_LIB_IS_INITIALIZED}),
    [](const testing::TestParamInfo<EndCase>& info) { return info.param.name; });

TEST_F(BackgroundWork, EveryOperationThatWaitsForTheBoxRunsAsWork) {
    // A second box on USB, under this process's serial number, which the final select connects.
    AddUsbBox(std::make_shared<kxsim::VirtualBox>(), OwnUsbIdentity("Tavo Interface", 0x013A0003));
    // A program in flash 1 enables StartProgram[0] once COM1 is connected.
    box->StoreProgram(kxsim::kFlash1, "F1", std::vector<uint8_t>(10, 1));
    // 300 bytes from 0x10000 give one extended address record, 19 data records (18 of 16 bytes,
    // one of 12) and the end record.
    HexFile file(HexImageText(0x10000, 300));
    // Each step must leave the dialog busy with ReadHexFile disabled, then end without a message.
    // TakeMessages empties the list, so each step is checked on its own.
    const auto runs = [&](const char* what, const std::function<void()>& act) {
        SCOPED_TRACE(what);
        act();
        EXPECT_TRUE(dialog->Busy());
        EXPECT_FALSE(view.Enabled(ctl::ReadHexFile));
        ASSERT_TRUE(view.FinishWork());
        EXPECT_FALSE(dialog->Busy());
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
    };
    runs("connect", [&] { Click(ctl::Com1); });
    view.fileAnswers.push_back(file.Path());
    Click(ctl::ReadHexFile);
    EXPECT_FALSE(view.WorkHeld()) << "a file is read at once";
    runs("start", [&] { Click(ctl::StartProgram[0]); });
    runs("stop", [&] { Click(ctl::Stop); });
    runs("download", [&] { Click(ctl::DownloadFile); });
    EXPECT_EQ(view.Text(ctl::DownloadStatus), "Download ok... ");
    runs("scan", [&] { Click(ctl::ScanUsb); });
    ASSERT_EQ(view.ListTexts().size(), 1u);
    runs("select", [&] { SelectLine(0); });
    EXPECT_EQ(view.CheckedRadio(), 5);
    EXPECT_EQ(view.Text(ctl::DeviceTypeText), "KX Tavo Interface (USB connected)");
}

// ControlLockView sits in front of the screen. Enable requests for a locked control are only
// recorded, and the last one is applied at Unlock.
TEST(ControlLockView, ShowsWhatTheControllerAskedForOnceUnlocked) {
    RecordingView screen;
    ControlLockView view(screen);
    const int locked[] = {ctl::Read, ctl::Write};
    view.EnableControl(ctl::Read, true);
    view.EnableControl(ctl::Write, true);
    view.Lock(locked);
    EXPECT_FALSE(screen.Enabled(ctl::Read));
    EXPECT_FALSE(screen.Enabled(ctl::Write));

    // The later request wins: Write was asked enabled before the lock, then disabled, and stays
    // disabled after Unlock.
    view.EnableControl(ctl::Write, false);
    view.EnableControl(ctl::Read, true);
    view.EnableControl(ctl::Exit, false);
    EXPECT_FALSE(screen.Enabled(ctl::Read)) << "held while locked";
    EXPECT_FALSE(screen.Enabled(ctl::Exit)) << "a control not locked changes at once";

    view.Unlock();
    EXPECT_TRUE(screen.Enabled(ctl::Read));
    EXPECT_FALSE(screen.Enabled(ctl::Write));
    EXPECT_FALSE(view.Locked());
}

}  // namespace
}  // namespace loadertest
