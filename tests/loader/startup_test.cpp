// Start-up, the end of the dialog, CloseDevices and the failure report.
#include "LoaderFixture.h"

#include "loader/LoaderTexts.h"

namespace loadertest {
namespace {

using StartUp = LoaderTest;

TEST_F(StartUp, WritesTheVersionLineAndLeavesTheDialogDisconnected) {
    StartDialog();
    EXPECT_EQ(view.Text(ctl::VersionLine), "Kx-Loader Version: 0.02 based on KxLibVer 1.61");
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.CheckedRadio(), 0) << "OFFLINE checked";
    EXPECT_FALSE(view.Checked(ctl::Autostart));

    // Before any connection every control is visible, but only the always-enabled ones may be
    // enabled.
    const std::vector<int> usable(std::begin(panels::AlwaysEnabled), std::end(panels::AlwaysEnabled));
    for (int id : panels::All) {
        const bool shouldBeEnabled = std::find(usable.begin(), usable.end(), id) != usable.end();
        EXPECT_TRUE(view.Visible(id)) << id;
        EXPECT_EQ(view.Enabled(id), shouldBeEnabled) << id;
    }
    for (int id : panels::ReadWriteTexts) EXPECT_EQ(view.Text(id), " ") << id;
    for (int id : ctl::ProgramName) EXPECT_EQ(view.Text(id), "") << id;
    for (int id : {ctl::DeviceTypeText, ctl::SerialNumberText, ctl::FirmwareText}) EXPECT_EQ(view.Text(id), "---");
    EXPECT_TRUE(view.ListLines().empty());
    EXPECT_TRUE(view.UnknownIds().empty());

    const LoaderState& state = dialog->State();
    EXPECT_EQ(state.deviceHandle, nullptr);
    EXPECT_EQ(state.connectionKind, 0u);
    // The same 70 is the device type the CloseDevices test passes to OpenKxCommDevice.
    EXPECT_EQ(state.commDeviceType, 70u);
    EXPECT_EQ(state.selectedUsbIndex, -1);
    EXPECT_NE(state.imageBuffer, nullptr);
    EXPECT_EQ(state.imageBufferSize, 0x1000000u);
    EXPECT_EQ(state.image.downloadReady, 0);
    // No download is ready or assigned to a block until a hex file is read.
    EXPECT_EQ(state.image.downloadBlock, -1);
    // The library is still initialised after start-up, so asking for it gives the
    // already-initialised code.
    EXPECT_EQ(IsKxLibInit(), KXLIB_ERR_LIB_IS_INITIALIZED);
}

TEST_F(StartUp, WithoutUsbSupportHidesTheListQuietlyAndKeepsTheSerialPorts) {
    StartDialog(/*withUsb=*/false);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_FALSE(view.Visible(ctl::DeviceList));
    EXPECT_FALSE(view.Visible(ctl::ScanUsb));
    EXPECT_FALSE(view.Enabled(ctl::DeviceList));
    EXPECT_EQ(view.ListTexts(), std::vector<std::string>{"Sorry, Your Operating System doesn\xB4t support USB"});
    EXPECT_TRUE(view.Visible(ctl::Usb) && view.Enabled(ctl::Usb));

    ConnectCom1();
    EXPECT_EQ(view.Text(ctl::DeviceTypeText), "KX Tavo Interface (COM connected)");

    // The still visible "USB" button lists nothing and says why.
    Click(ctl::Usb);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{Report("InitKxUsbDeviceList", KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED)});
    EXPECT_FALSE(view.Visible(ctl::DeviceList));
    EXPECT_TRUE(view.ListLines().empty());
}

TEST_F(StartUp, ReportsAFailingInitialisationAndGoesOn) {
    // The library is set up here, before StartUp, so StartUp's own initialisation fails with the
    // already-initialised code.
    ASSERT_EQ(KxSetUsbDriver(usb.Ops()), 0u);
    ASSERT_EQ(InitKxLib(), 0u);  // a second initialisation fails
    dialog = std::make_unique<KxLoaderDlg>(view);
    dialog->StartUp();
    // The message has the call name, the error's name and text, and its code, all in the dialog's
    // report format.
    EXPECT_EQ(view.messages, std::vector<std::string>{
                                 "FEHLER bei InitKxLib(): KXLIB_ERR_LIB_IS_INITIALIZED \n"
                                 "Error: The Library is initialized\n(#E0001286)"});
    EXPECT_EQ(view.Text(ctl::VersionLine), "Kx-Loader Version: 0.02 based on KxLibVer 1.61");
    EXPECT_NE(dialog->State().imageBuffer, nullptr);
    TakeMessages();
    // The dialog still connects after the failed initialisation.
    ConnectCom1();
}

// A dialog whose image buffer cannot be had.
class NoMemoryDlg : public KxLoaderDlg {
public:
    using KxLoaderDlg::KxLoaderDlg;

protected:
    // Returning null makes StartUp run without an image buffer.
    std::unique_ptr<uint8_t[]> AllocateImageBuffer(uint32_t) override { return nullptr; }
};

TEST_F(StartUp, WithoutMemoryForTheImageStartsAndRefusesToReadFiles) {
    ASSERT_EQ(KxSetUsbDriver(usb.Ops()), 0u);
    dialog = std::make_unique<NoMemoryDlg>(view);
    dialog->StartUp();
    // StartUp reports nothing about the missing buffer; the refusal shows only when a file is
    // read.
    EXPECT_TRUE(view.messages.empty());
    ConnectCom1();

    HexFile file(HexImageText(0x10000, 16));
    view.fileAnswers.push_back(file.Path());
    Click(ctl::ReadHexFile);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Fehler bei der Speicherverwaltung - ung\xFCltiger Zeiger"});
    EXPECT_EQ(dialog->State().image.downloadReady, 0);
    EXPECT_FALSE(view.Enabled(ctl::DownloadFile));
    Click(ctl::Exit);
    // Exit still ends the dialog even though there is no buffer to free.
    EXPECT_TRUE(dialog->HasEnded());
}

using Exit = LoaderTest;

TEST_F(Exit, ClosesTheLibraryThenEndsTheDialogAndFreesTheImage) {
    StartDialog();
    ConnectCom1();
    std::vector<DialogEnd> ends;
    dialog->SetEndHandler([&](DialogEnd how) {
        ends.push_back(how);
        // The handler runs after the library is closed, and the image buffer is already null once
        // Exit returns.
        EXPECT_EQ(IsKxLibInit(), KXLIB_ERR_LIB_IS_NOT_INITIALIZED) << "the library is closed first";
    });
    Click(ctl::Exit);
    EXPECT_EQ(ends, std::vector<DialogEnd>{DialogEnd::Confirmed});
    EXPECT_EQ(dialog->EndReason(), DialogEnd::Confirmed);
    EXPECT_EQ(dialog->State().imageBuffer, nullptr);
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(Exit, WithTheLibraryNotInitialisedStillEnds) {
    StartDialog();
    // Closing the library by hand means Exit finds it not initialised and makes no close call.
    ASSERT_EQ(CloseKxLib(), 0u);
    Click(ctl::Exit);
    EXPECT_TRUE(dialog->HasEnded());
    EXPECT_TRUE(view.messages.empty()) << "no library call, no report";
}

TEST_F(Exit, KeepsTheImageWhileTheDialogStaysOpen) {
    StartDialog();
    view.ForceText(ctl::DownloadName, std::string(81, 'n'));  // the exchange fails
    Click(ctl::Exit);
    EXPECT_FALSE(dialog->HasEnded());
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{RecordingView::kTooLongMessage});
    // A failed exchange keeps the dialog open and the image buffer kept, so the user can correct
    // the field and exit again.
    EXPECT_NE(dialog->State().imageBuffer, nullptr);

    view.TypeText(ctl::DownloadName, "short");
    Click(ctl::Exit);
    EXPECT_TRUE(dialog->HasEnded());
    EXPECT_EQ(dialog->State().imageBuffer, nullptr);
}

TEST_F(Exit, CloseControlOrEscapeEndsWithoutTheExitSteps) {
    StartDialog();
    ConnectCom1();
    int ends = 0;
    dialog->SetEndHandler([&](DialogEnd how) {
        ++ends;
        EXPECT_EQ(how, DialogEnd::Cancelled);
    });
    // A second cancel does not end the dialog again; the handler counts one end.
    dialog->OnCancel();
    dialog->OnCancel();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(dialog->EndReason(), DialogEnd::Cancelled);
    // Unlike Exit, cancelling leaves the library initialised and the device handle set.
    EXPECT_EQ(IsKxLibInit(), KXLIB_ERR_LIB_IS_INITIALIZED);
    EXPECT_NE(dialog->State().deviceHandle, nullptr);
}

using CloseDevices = LoaderTest;

TEST_F(CloseDevices, ForgetsTheDeviceAndClearsItsData) {
    StartDialog();
    ConnectCom1();
    dialog->CloseDevices();
    const LoaderState& state = dialog->State();
    EXPECT_EQ(state.deviceHandle, nullptr);
    EXPECT_EQ(state.connectionKind, 0u);
    EXPECT_EQ(state.deviceType, 0u);
    EXPECT_EQ(state.serialNumber, 0u);
    EXPECT_EQ(state.deviceInfoValid, 0);
    EXPECT_EQ(state.firmwareVersion.a + state.firmwareVersion.b + state.firmwareVersion.c + state.firmwareVersion.d, 0);
    // CloseDevices changes only the state, so the device text from the connection stays shown.
    EXPECT_EQ(view.Text(ctl::DeviceTypeText), "KX Tavo Interface (COM connected)") << "no control is touched";
    EXPECT_TRUE(view.messages.empty());
    // The port is free again: a second program (here: the library itself) can open it.
    uint32_t error = 0;
    // Opening the port again with these arguments succeeds only if the dialog's handle was really
    // closed.
    KxDeviceHandle again = OpenKxCommDevice(1, 70, 5, &error);
    EXPECT_NE(again, nullptr) << std::hex << error;
}

TEST_F(CloseDevices, ReportsAFailingCloseAndStillForgetsTheDevice) {
    StartDialog();
    ConnectCom1();
    ASSERT_EQ(CloseKxLib(), 0u);  // every close now fails
    dialog->CloseDevices();
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{Report("CloseAllKxDevices", KXLIB_ERR_LIB_IS_NOT_INITIALIZED)});
    // The handle and connection kind are cleared even though the close reported an error.
    EXPECT_EQ(dialog->State().deviceHandle, nullptr);
    EXPECT_EQ(dialog->State().connectionKind, 0u);
}

TEST(ReportKxError, ShowsNameTextAndCodeInTheDialogsFormat) {
    RecordingView view;
    KxLoaderDlg dialog(view);
    dialog.ReportKxError("OpenKxCommDevice", KXLIB_ERR_PORT_NOT_FOUND);
    dialog.ReportKxError("CloseAllKxDevice", 0);
    // Each report gives the call name, the error's symbolic name and text, and the code padded to
    // eight characters; 0 gives KXLIB_ERR_SUCCESS, and a code with no entry gives UNKNOWN_ERROR.
    dialog.ReportKxError("GetKxMemoryData", 5);  // a system error value has no row
    EXPECT_EQ(view.messages,
              (std::vector<std::string>{
                  "FEHLER bei OpenKxCommDevice(): KXLIB_ERR_PORT_NOT_FOUND \nError: The specified port are not "
                  "found. Is the port installed in the System?\n(#E0001904)",
                  "FEHLER bei CloseAllKxDevice(): KXLIB_ERR_SUCCESS \nSuccess\n(#       0)",
                  "FEHLER bei GetKxMemoryData(): UNKNOWN_ERROR \nUnknown Error\n(#       5)"}));
}

}  // namespace
}  // namespace loadertest
