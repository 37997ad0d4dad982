// Boxes plugged in and pulled out while the dialog is open: the device list
// follows them without "Scan USB", an open box that is pulled out closes its
// link once, and no other box coming or going disturbs an open one.
#include <chrono>
#include <functional>

#include "loader/FormatText.h"
#include "loader/LoaderFixture.h"
#include "loader/LoaderTexts.h"

namespace {

using namespace loadertest;
using namespace std::chrono_literals;

// The dialog hears of a change on its watching thread and acts on the posted
// task; these run the posted tasks as the window's event loop would.
class UsbChanges : public LoaderTest {
protected:
    // Runs posted tasks until `shown` holds; false after a long wait that
    // only a fault takes.
    bool RunPostedUntil(const std::function<bool()>& shown) {
        for (auto deadline = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < deadline;) {
            view.RunPostedTasks(50ms);
            if (shown()) return true;
        }
        return false;
    }
    // Until the list shows `lines` lines of devices.
    bool ListFollows(size_t lines) {
        return RunPostedUntil([this, lines] { return DeviceLines() == lines; });
    }
    // Runs whatever the watching thread posts for a few reminders' time.
    void RunPostedForAWhile() {
        for (auto end = std::chrono::steady_clock::now() + 400ms; std::chrono::steady_clock::now() < end;) {
            view.RunPostedTasks(50ms);
        }
    }
    size_t DeviceLines() {
        size_t lines = 0;
        for (const std::string& text : view.ListTexts()) lines += text.find("SN: ") != std::string::npos;
        return lines;
    }
    // A Tavo Interface listed under a serial number of this process.
    size_t AddInterface(uint32_t serial) {
        kxsim::BoxIdentity identity = kxsim::DemoIdentity();
        identity.serialNumbers[0] = serial;
        boxes.push_back(std::make_shared<kxsim::VirtualBox>(identity));
        const std::string listedSerial = usbtest::SerialText(usbtest::ProcessSerial(serial));
        return AddUsbBox(boxes.back(), UsbIdentity("Tavo Interface", listedSerial, 0x013A0003));
    }
    // The box on the first line, opened and checked.
    void OpenFirstLine() {
        SelectLine(0);
        ASSERT_EQ(TakeMessages(), std::vector<std::string>{});
        ASSERT_EQ(dialog->State().connectionKind, 50u);
    }

    std::vector<std::shared_ptr<kxsim::VirtualBox>> boxes;
};

TEST_F(UsbChanges, TheListFollowsBoxesPluggedInAndPulledOutAndLeavesTheRadiosAlone) {
    StartDialog();
    const size_t first = AddInterface(0x11);
    ASSERT_TRUE(ListFollows(1)) << "plugged in before anything was listed";
    EXPECT_TRUE(view.Enabled(ctl::DeviceList));
    EXPECT_EQ(view.CheckedRadio(), 0) << "no link was chosen";

    const size_t second = AddInterface(0x12);
    ASSERT_TRUE(ListFollows(2));
    usb.Unplug(first);
    ASSERT_TRUE(ListFollows(1));
    usb.Unplug(second);
    ASSERT_TRUE(ListFollows(0));
    EXPECT_EQ(view.ListTexts(), std::vector<std::string>{"No kx-devices found / keine kx-Ger\xE4te gefunden"});
    EXPECT_FALSE(view.Enabled(ctl::DeviceList));
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{});

    // The new list's lines open their boxes.
    AddInterface(0x13);
    ASSERT_TRUE(ListFollows(1));
    OpenFirstLine();
    EXPECT_EQ(view.Text(ctl::SerialNumberText), "13 (hex) ");
}

TEST_F(UsbChanges, APulledOutOpenBoxClosesItsLinkGreysThePanelsAndSaysSoOnce) {
    const size_t device = AddInterface(0x21);
    StartDialog();
    Click(ctl::Usb);
    OpenFirstLine();
    ASSERT_TRUE(view.Enabled(ctl::Read));

    usb.Unplug(device);
    ASSERT_TRUE(ListFollows(0));
    RunPostedForAWhile();
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{texts::UsbBoxUnplugged});
    EXPECT_EQ(dialog->State().deviceHandle, nullptr);
    EXPECT_EQ(dialog->State().connectionKind, 0u);
    EXPECT_EQ(view.CheckedRadio(), 0) << "OFFLINE";
    ExpectNoDeviceShown(view);
    for (int id : {ctl::Stop, ctl::StartProgram[0], ctl::Read, ctl::Write, ctl::ReadHexFile})
        EXPECT_FALSE(view.Enabled(id)) << id;
}

// Listing anew would close the open box (formerly the list waited until it
// was closed): the list is updated around it, and a line pulled out before
// another leaves a gap in the indexes, so a line's position is no longer its
// box's index.
TEST_F(UsbChanges, AnotherBoxComingOrGoingIsListedWhileTheOpenBoxStaysOpen) {
    AddInterface(0x31);
    const size_t leaving = AddInterface(0x32);
    AddInterface(0x33);
    StartDialog();
    Click(ctl::Usb);
    OpenFirstLine();
    view.TypeText(ctl::ReadAddress, "0");  // typed, not yet used: the update leaves it

    usb.Unplug(leaving);
    AddInterface(0x34);
    const auto lineOf = [this](uint32_t serial) {
        const std::vector<std::string> texts = view.ListTexts();
        for (size_t line = 0; line < texts.size(); ++line) {
            if (texts[line].find(usbtest::SerialText(usbtest::ProcessSerial(serial))) != std::string::npos)
                return static_cast<int>(line);
        }
        return -1;
    };
    ASSERT_TRUE(RunPostedUntil([&] { return lineOf(0x32) == -1 && lineOf(0x34) != -1; }));
    EXPECT_EQ(DeviceLines(), 3u);
    EXPECT_EQ(view.ListTexts()[0].rfind(" 0:", 0), 0u) << view.ListTexts()[0];
    EXPECT_EQ(view.ListTexts()[1].rfind(" 2:", 0), 0u) << "index 1 is a gap: " << view.ListTexts()[1];
    EXPECT_EQ(view.ListGetCurSel(), 0) << "the open box keeps its line";
    EXPECT_EQ(view.Text(ctl::ReadAddress), "0");
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
    Click(ctl::Read);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{}) << "the open box still answers";
    EXPECT_EQ(dialog->State().connectionKind, 50u);

    for (uint32_t serial : {0x33u, 0x34u}) {
        SCOPED_TRACE(serial);
        SelectLine(lineOf(serial));
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
        EXPECT_EQ(view.Text(ctl::SerialNumberText), FormatText("%x (hex) ", serial));
        EXPECT_EQ(view.ListGetCurSel(), lineOf(serial));
    }
}

TEST_F(UsbChanges, AnOpenBoxOnComStaysOpenWhileTheUsbListFollows) {
    StartDialog();
    ConnectCom1();
    AddInterface(0x41);
    ASSERT_TRUE(ListFollows(1));
    EXPECT_EQ(view.CheckedRadio(), 1) << "COM1";
    view.TypeText(ctl::ReadAddress, "0");
    Click(ctl::Read);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
    EXPECT_NE(dialog->State().deviceHandle, nullptr);
}

// The watching thread hears of the box while work runs or a message is open;
// the list follows once both have ended, as the operation that showed them
// has not ended before.
TEST_F(UsbChanges, TheListWaitsForRunningWorkAndForAnOpenMessage) {
    StartDialog();
    ConnectCom1();
    view.holdWork = true;
    Click(ctl::Read);
    AddInterface(0x51);
    RunPostedForAWhile();
    EXPECT_EQ(DeviceLines(), 0u) << "while work runs";
    view.holdWork = false;
    ASSERT_TRUE(view.FinishWork());
    ASSERT_TRUE(ListFollows(1));

    size_t linesWhileOpen = 99;
    view.onMessage = [&](const std::string&) {
        AddInterface(0x52);
        RunPostedForAWhile();
        linesWhileOpen = DeviceLines();
    };
    view.TypeText(ctl::ReadAddress, "no number");
    Click(ctl::Read);
    view.onMessage = nullptr;
    EXPECT_EQ(linesWhileOpen, 1u) << "while the message is open";
    EXPECT_EQ(TakeMessages().size(), 1u);
    ASSERT_TRUE(ListFollows(2));
}

// The note on boxes this user may not open comes with each "Scan USB", but
// from a list that follows the cable only when more such boxes came.
TEST_F(UsbChanges, TheNoteOnBoxesThisUserMayNotOpenComesOnceForEachNewOne) {
    StartDialog();
    const size_t refused = AddInterface(0x61);
    usb.SetOpenable(refused, false);
    AddInterface(0x62);
    ASSERT_TRUE(ListFollows(1));
    RunPostedForAWhile();
    EXPECT_EQ(TakeMessages().size(), 1u);

    AddInterface(0x63);
    ASSERT_TRUE(ListFollows(2));
    RunPostedForAWhile();
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{}) << "no new refused box";

    Click(ctl::ScanUsb);
    EXPECT_EQ(TakeMessages().size(), 1u);
}

}  // namespace
