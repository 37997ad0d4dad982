// Connecting: OFFLINE, the COM ports, the USB list and the device check.
#include "LoaderFixture.h"

#include "loader/LoaderTexts.h"
#include "sim/VirtualRadioLink.h"

namespace loadertest {
namespace {

// These texts are compared byte for byte with what the dialog shows, so the escaped bytes and the
// runs of spaces must match exactly.
const std::string kNotSupported = std::string("FEHLER\nDieses Produkt wird nicht unterst\xFCtzt") +
                                  std::string(31, ' ') + "\n\nERROR\nThis device is not supported";
const std::string kSelectInterface =
    std::string("FEHLER\nBitte w\xE4hlen Sie f\xFCr den Download ein Tavo Interface aus.") + std::string(30, ' ') +
    "\n\nERROR\nPlease select for the Download a Tavo Interface.";
const std::string kFirmwareTooOld =
    std::string("FEHLER\nFirmware im Interface muss f\xFCr den C-Download die Version 01.58.00.03 oder neuer besitzen!") +
    std::string(34, ' ') +
    "\nBitte f\xFChren Sie einen Firmwareupdate durch.\n\nERROR\nThe Interface Firmware is too old for the C-Download!" +
    std::string(34, ' ') + "\nPlease install Firmware 01.58.00.03 or newer";

using ConnectComm = LoaderTest;

TEST_F(ConnectComm, AcceptsATavoInterfaceAndShowsIt) {
    StartDialog();
    ConnectCom1();
    EXPECT_EQ(view.CheckedRadio(), 1);
    EXPECT_EQ(view.Text(ctl::DeviceTypeText), "KX Tavo Interface (COM connected)");
    EXPECT_EQ(view.Text(ctl::SerialNumberText), "12AB34CD (hex) ");
    EXPECT_EQ(view.Text(ctl::FirmwareText), "1.58.00.03");
    const LoaderState& state = dialog->State();
    EXPECT_EQ(state.connectionKind, 1u);
    EXPECT_EQ(state.deviceType, 70u);
    EXPECT_TRUE(view.Enabled(ctl::MemoryBlocksGroup));
    EXPECT_TRUE(view.Enabled(ctl::Read));
    // A COM connection leaves no line of the USB list selected.
    EXPECT_EQ(view.ListGetCurSel(), -1);
}

// KXLIB_COM2 points at a path that does not exist, so the open fails while COM1 is connected. Only
// the prefix is checked, since the error name after it is not fixed here.
TEST_F(ConnectComm, AFailedOpenEndsOffline) {
    StartDialog();
    ConnectCom1();
    Click(ctl::Com2);
    const std::vector<std::string> shown = TakeMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("FEHLER bei OpenKxCommDevice(): KXLIB_ERR_", 0), 0u) << shown[0];
    EXPECT_EQ(view.CheckedRadio(), 0) << "OFFLINE checked again";
    ExpectNoDeviceShown(view);
    EXPECT_EQ(dialog->State().deviceHandle, nullptr);
    EXPECT_EQ(dialog->State().connectionKind, 0u);
}

// A firmware version, whether the dialog accepts it, and the text shown when it does.
struct FirmwareCase {
    uint32_t version;
    bool accepted;
    const char* shown;  // the firmware text of an accepted device
};

class FirmwareRule : public LoaderTest, public testing::WithParamInterface<FirmwareCase> {};

// Each byte of the version is shown in decimal, with the second to fourth at least two digits:
// 0x0AFF1763 gives 10, 255, 0x17 = 23 and 0x63 = 99.
TEST_P(FirmwareRule, AcceptsVersion158AndNewer) {
    kxsim::BoxIdentity identity = kxsim::DemoIdentity();
    identity.firmwareVersion = GetParam().version;
    box->SetIdentity(identity);
    StartDialog();
    Click(ctl::Com1);
    if (GetParam().accepted) {
        EXPECT_TRUE(view.messages.empty());
        EXPECT_EQ(view.CheckedRadio(), 1);
        EXPECT_EQ(view.Text(ctl::FirmwareText), GetParam().shown);
        EXPECT_TRUE(view.Enabled(ctl::MemoryBlocksGroup));
    } else {
        // A refused box gives exactly one message and leaves the dialog with no device, with
        // OFFLINE checked.
        EXPECT_EQ(view.messages, std::vector<std::string>{kFirmwareTooOld});
        EXPECT_EQ(view.CheckedRadio(), 0);
        EXPECT_EQ(dialog->State().deviceHandle, nullptr);
        ExpectNoDeviceShown(view);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, FirmwareRule,
    testing::Values(FirmwareCase{0x01390909, false, ""},            // 1.57.9.9
                    FirmwareCase{0x0105000C, false, ""},            // 1.5.0.12
                    FirmwareCase{0x013A0000, true, "1.58.00.00"},   // parts c and d do not count
                    FirmwareCase{0x003A0000, true, "0.58.00.00"},   // nor does a = 0
                    FirmwareCase{0x02000000, true, "2.00.00.00"},
                    FirmwareCase{0x02050C0C, true, "2.05.12.12"},   // b and d two digits at least
                    FirmwareCase{0x020A0009, true, "2.10.00.09"},
                    FirmwareCase{0x0AFF1763, true, "10.255.23.99"}));

struct SerialCase {
    uint32_t serial;
    const char* shown;
};

class SerialNumberText : public LoaderTest, public testing::WithParamInterface<SerialCase> {};

// Leading zeros are dropped, so serial 0 shows nothing before " (hex) ".
TEST_P(SerialNumberText, IsHexadecimalWithoutLeadingZeros) {
    kxsim::BoxIdentity identity = kxsim::DemoIdentity();
    identity.serialNumbers[0] = GetParam().serial;
    box->SetIdentity(identity);
    StartDialog();
    ConnectCom1();
    EXPECT_EQ(view.Text(ctl::SerialNumberText), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Serials, SerialNumberText,
                         testing::Values(SerialCase{0x1A2B, "1A2B (hex) "}, SerialCase{0, " (hex) "},
                                         SerialCase{0xFFFFFFFF, "FFFFFFFF (hex) "}));

using OnOffline = LoaderTest;

// OFFLINE clears the device fields and program names but keeps the start addresses. Connecting
// COM1 again shows that the port was released.
TEST_F(OnOffline, ClosesTheDeviceAndClearsTheDisplay) {
    StartDialog();
    ConnectCom1();
    Click(ctl::Offline);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.CheckedRadio(), 0);
    ExpectNoDeviceShown(view);
    for (int id : ctl::ProgramName) EXPECT_EQ(view.Text(id), "");
    // "010000h" is the first start address with six hex digits and an h.
    EXPECT_EQ(view.Text(ctl::StartAddress[0]), "010000h") << "the addresses stay, greyed";
    EXPECT_EQ(dialog->State().deviceHandle, nullptr);
    // COM1 is free: it connects again.
    ConnectCom1();
}

using ScanUsb = LoaderTest;

// "Scan USB" formerly left the radio group as it was; it now checks USB, as
// the "USB" button does.
TEST_F(ScanUsb, ListsEveryDeviceWithItsNameSerialAndFirmwareAndChecksUsbInsteadOfLeavingTheRadios) {
    // The same box that answers on COM1 is also listed on USB.
    AddUsbBox(box, UsbIdentity("Tavo Interface", "12AB34CD", 0x013A0003));
    AddUsbBox(std::make_shared<kxsim::VirtualBox>(), UsbIdentity("Tavo I/O-Extension", "00000042", 0x02000001));
    StartDialog();
    std::vector<std::string> linesAtRedraw;
    // Captures the list at each redraw, so the text shown while the scan runs can be checked after
    // it ends.
    view.onRedraw = [&] { linesAtRedraw = view.ListTexts(); };
    Click(ctl::ScanUsb);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(linesAtRedraw, std::vector<std::string>{"Please wait..."}) << "on screen through the listing";
    ASSERT_EQ(view.ListLines().size(), 2u);
    EXPECT_EQ(view.ListLines()[0].text, " 0:   Tavo Interface       \t    SN: 12AB34CD    FW: 1.58.0.03 ");
    EXPECT_EQ(view.ListLines()[1].text, " 1:   Tavo I/O-Extension   \t    SN: 00000042    FW: 2.00.0.01 ");
    // Each line's data is the device's index in the driver.
    EXPECT_EQ(view.ListLines()[0].data, 0u);
    EXPECT_EQ(view.ListLines()[1].data, 1u);
    EXPECT_TRUE(view.Enabled(ctl::DeviceList));
    EXPECT_EQ(view.ListGetCurSel(), -1);
    EXPECT_EQ(view.CheckedRadio(), 5);
}

TEST_F(ScanUsb, IndentsInterfacesReachedOverRadio) {
    auto link = std::make_shared<kxsim::VirtualRadioLink>();
    kxsim::BoxIdentity second = kxsim::DemoIdentity();
    second.serialNumbers[0] = 0x00000777;
    second.firmwareVersion = 0x02010203;
    link->Attach(3, box);
    link->Attach(5, std::make_shared<kxsim::VirtualBox>(second));
    AddUsbBox(link, UsbIdentity("Tavo VU Vede Vazi", "00A1B2C3", 0x00320001));
    StartDialog();
    Click(ctl::Usb);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.ListTexts(), (std::vector<std::string>{
                                    " 0:   Tavo VU Vede Vazi    \t    SN: 00A1B2C3    FW: 0.50.0.01 ",
                                    " 1:     Tavo Interface (RF:3)\t    SN: 12AB34CD    FW: 1.58.0.03 ",
                                    " 2:     Tavo Interface (RF:5)\t    SN: 00000777    FW: 2.01.2.03 "}));
}

// Formerly both showed the serial number of the VU Vede Vazi, so that two
// interfaces looked the same.
TEST_F(ScanUsb, AnInterfaceReachedOverRadioShowsItsOwnSerialNumberNotTheLinks) {
    auto link = std::make_shared<kxsim::VirtualRadioLink>();
    kxsim::BoxIdentity second = kxsim::DemoIdentity();
    second.serialNumbers[0] = 0x00000777;
    link->Attach(3, box);
    link->Attach(5, std::make_shared<kxsim::VirtualBox>(second));
    AddUsbBox(link, UsbIdentity("Tavo VU Vede Vazi", "00A1B2D5", 0x00320001));
    StartDialog();
    Click(ctl::Usb);
    const struct {
        int line;
        const char* serial;
    } interfaces[] = {{1, "12AB34CD (hex) "}, {2, "777 (hex) "}};
    for (const auto& reached : interfaces) {
        SelectLine(reached.line);
        EXPECT_TRUE(view.messages.empty());
        EXPECT_EQ(view.Text(ctl::DeviceTypeText), "KX Tavo Interface (over VU Vede Vazi)");
        EXPECT_EQ(view.Text(ctl::SerialNumberText), reached.serial) << "line " << reached.line;
        EXPECT_EQ(view.Text(ctl::FirmwareText), "1.58.00.03");
        EXPECT_TRUE(view.Enabled(ctl::MemoryBlocksGroup));
    }
}

// A box that lacks its udev rule would otherwise just be missing.
TEST_F(ScanUsb, BoxesThisUserMayNotOpenAreNamedInANote) {
    // The driver lists this device, but opening it fails.
    const size_t refused = AddUsbBox(std::make_shared<kxsim::VirtualBox>(), OwnUsbIdentity("Tavo Interface", 0x013A0003));
    usb.SetOpenable(refused, false);
    StartDialog();
    Click(ctl::Usb);
    // The list holds only the "none found" line, and the note counts the one device that would not
    // open.
    EXPECT_EQ(view.ListTexts(), std::vector<std::string>{"No kx-devices found / keine kx-Ger\xE4te gefunden"});
    EXPECT_EQ(TakeMessages(),
              std::vector<std::string>{"HINWEIS\n1 USB-Ger\xE4t(e) gefunden, auf die Sie keinen Zugriff haben "
                                       "(udev-Regeln: 60-kxloader.rules).\n\nNOTE\n1 USB device(s) found that you "
                                       "may not open (udev rules: 60-kxloader.rules)."});

    // With a box that opens beside it, that box is listed alone.
    AddUsbBox(box, UsbIdentity("Tavo Interface", "12AB34CD", 0x013A0003));
    // The box that opens is listed alone, and the note for the refused one comes again.
    Click(ctl::ScanUsb);
    EXPECT_EQ(view.ListTexts(),
              std::vector<std::string>{" 0:   Tavo Interface       \t    SN: 12AB34CD    FW: 1.58.0.03 "});
    EXPECT_EQ(TakeMessages().size(), 1u);

    // Once the device can be opened, both are listed and no note is shown.
    usb.SetOpenable(refused, true);
    Click(ctl::ScanUsb);
    EXPECT_EQ(view.ListTexts().size(), 2u);
    EXPECT_TRUE(view.messages.empty());
}

// With no devices, the list holds a single disabled line and USB stays checked.
TEST_F(ScanUsb, WithoutDevicesSaysSoInTheDisabledList) {
    StartDialog();
    Click(ctl::Usb);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.ListTexts(), std::vector<std::string>{"No kx-devices found / keine kx-Ger\xE4te gefunden"});
    EXPECT_FALSE(view.Enabled(ctl::DeviceList));
    EXPECT_EQ(view.CheckedRadio(), 5);
}

// Formerly the closed device's data stayed on screen with the panels enabled,
// and every action reported an unknown handle.
// Formerly "Scan USB" left the COM button checked although it had closed that
// box: now USB is checked, the way a line of the list is then chosen, as the
// "USB" button itself does.
TEST_F(ScanUsb, ClosesAConnectedDeviceShowsNoDeviceUntilALineIsChosenAndChecksUsbNotTheClosedCom) {
    // Serial 0x42 tells the USB box apart from the one on COM1.
    kxsim::BoxIdentity onUsb = kxsim::DemoIdentity();
    onUsb.serialNumbers[0] = 0x42;
    AddUsbBox(std::make_shared<kxsim::VirtualBox>(onUsb), OwnUsbIdentity("Tavo Interface", 0x013A0003));
    StartDialog();
    ConnectCom1();
    // Typed text must survive the scan that closes the device.
    view.TypeText(ctl::WriteData, "kept");
    Click(ctl::ScanUsb);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(dialog->State().deviceHandle, nullptr);
    ExpectNoDeviceShown(view);
    for (int id : {ctl::Stop, ctl::StartProgram[0], ctl::Read, ctl::Write, ctl::DownloadFile})
        EXPECT_FALSE(view.Enabled(id)) << id;
    EXPECT_EQ(view.Text(ctl::WriteData), "kept");
    EXPECT_EQ(view.Text(ctl::DownloadStatus), " ");
    EXPECT_EQ(view.CheckedRadio(), 5);

    // Choosing the listed line connects the USB box, shown as "42 (hex) ".
    SelectLine(0);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.Text(ctl::SerialNumberText), "42 (hex) ");
    EXPECT_TRUE(view.Enabled(ctl::Read));
}

// Line position, data and index must match up to eleven devices.
TEST_F(ScanUsb, PositionOfALineIsItsDeviceIndex) {
    // Eleven devices: the two-place index keeps "10:" behind " 9:".
    std::vector<std::shared_ptr<kxsim::VirtualBox>> boxes;
    for (uint32_t i = 0; i < 11; ++i) {
        kxsim::BoxIdentity identity = kxsim::DemoIdentity();
        identity.serialNumbers[0] = 0x1000 + i;
        boxes.push_back(std::make_shared<kxsim::VirtualBox>(identity));
        char serial[9];
        // "%8.8X" gives eight digits: i = 10 lists "0000100A", while the dialog shows "100A (hex)
        // ".
        std::snprintf(serial, sizeof serial, "%8.8X", 0x1000 + i);
        AddUsbBox(boxes.back(), UsbIdentity("Tavo Interface", serial, 0x013A0003));
    }
    StartDialog();
    Click(ctl::Usb);
    ASSERT_EQ(view.ListLines().size(), 11u);
    for (uint32_t i = 0; i < 11; ++i) EXPECT_EQ(view.ListLines()[i].data, i);
    EXPECT_EQ(view.ListLines()[10].text.substr(0, 4), "10: ");
    SelectLine(10);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.Text(ctl::SerialNumberText), "100A (hex) ");
    // The chosen line's data becomes selectedUsbIndex.
    EXPECT_EQ(dialog->State().selectedUsbIndex, 10);
}

using SelectUsbDevice = LoaderTest;

// On USB, connectionKind is 50 and deviceType is 60, not the 1 and 70 of COM1.
TEST_F(SelectUsbDevice, AcceptsATavoInterfaceOnUsb) {
    AddUsbBox(box, OwnUsbIdentity("Tavo Interface", 0x013A0003));
    StartDialog();
    Click(ctl::ScanUsb);
    SelectLine(0);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.CheckedRadio(), 5) << "USB checked";
    EXPECT_EQ(view.ListGetCurSel(), 0);
    EXPECT_EQ(view.Text(ctl::DeviceTypeText), "KX Tavo Interface (USB connected)");
    EXPECT_EQ(view.Text(ctl::SerialNumberText), "12AB34CD (hex) ");
    EXPECT_EQ(view.Text(ctl::FirmwareText), "1.58.00.03");
    EXPECT_EQ(dialog->State().connectionKind, 50u);
    EXPECT_EQ(dialog->State().deviceType, 60u);
    EXPECT_TRUE(view.Enabled(ctl::MemoryBlocksGroup));
}

// Formerly the device was closed while the panels stayed enabled, and every
// later action reported an unknown handle.
TEST_F(SelectUsbDevice, ClearingTheSelectionLeavesTheDialogOffline) {
    AddUsbBox(box, OwnUsbIdentity("Tavo Interface", 0x013A0003));
    StartDialog();
    Click(ctl::ScanUsb);
    SelectLine(0);
    ASSERT_TRUE(view.Enabled(ctl::Stop));
    // Index -1 stands for no selection, which the helper passes to the dialog like any line.
    SelectLine(-1);  // Ctrl+click on the selected line
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(dialog->State().deviceHandle, nullptr);
    // The USB device is closed, not merely hidden.
    EXPECT_EQ(usb.OpenHandleCount(), 0u);
    ExpectNoDeviceShown(view);
    for (int id : {ctl::Stop, ctl::StartProgram[0], ctl::Read, ctl::Write, ctl::DownloadName})
        EXPECT_FALSE(view.Enabled(id)) << id;
    for (int id : ctl::ProgramName) EXPECT_EQ(view.Text(id), "");
    EXPECT_TRUE(view.Enabled(ctl::DeviceList)) << "a line can be chosen again";
}

// Formerly a click on the selected line did nothing, so a device that failed
// to open could only be retried by way of another line.
TEST_F(SelectUsbDevice, ClickingTheSelectedLineAgainRetriesADeviceThatIsNotOpen) {
    // The device is refused only after the scan, so it is still listed while its open fails.
    const size_t device = AddUsbBox(box, OwnUsbIdentity("Tavo Interface", 0x013A0003));
    StartDialog();
    Click(ctl::ScanUsb);
    usb.SetOpenable(device, false);
    SelectLine(0);
    EXPECT_EQ(TakeMessages().size(), 2u) << "the failed open and the type of no device";
    ExpectNoDeviceShown(view);

    usb.SetOpenable(device, true);
    // The line is selected already, yet the click is taken again and the open is retried.
    SelectLine(0);  // the same line, still selected
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.Text(ctl::SerialNumberText), "12AB34CD (hex) ");
    EXPECT_TRUE(view.Enabled(ctl::MemoryBlocksGroup));
    // The count of open handles is kept to show that the next click opens nothing more.
    const uint32_t handles = usb.OpenHandleCount();

    // The connected line clicked once more: the connection stays as it is.
    box->ClearRecords();
    // Text typed into the read address shows whether the connection is rebuilt, which would
    // overwrite it.
    view.TypeText(ctl::ReadAddress, "1238");
    SelectLine(0);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(box->CommandLog(), std::vector<kxsim::BoxCommand>{}) << "not opened and read again";
    EXPECT_EQ(usb.OpenHandleCount(), handles);
    EXPECT_EQ(dialog->State().connectionKind, 50u);
    EXPECT_EQ(view.Text(ctl::ReadAddress), "1238");
}

// A device the dialog must refuse on USB, with the single message it should show.
struct RefusedUsbCase {
    const char* deviceName;
    uint32_t firmware;
    const std::string* message;
};

class RefusedOnUsb : public LoaderTest, public testing::WithParamInterface<RefusedUsbCase> {};

TEST_P(RefusedOnUsb, WhatIsNotATavoInterface) {
    AddUsbBox(box, OwnUsbIdentity(GetParam().deviceName, GetParam().firmware));
    StartDialog();
    Click(ctl::ScanUsb);
    bool closedWhileShown = false;
    // Records, when the message is shown, whether the device has already been closed.
    view.onMessage = [&](const std::string&) { closedWhileShown = usb.OpenHandleCount() == 0; };
    SelectLine(0);
    EXPECT_EQ(view.messages, std::vector<std::string>{*GetParam().message});
    EXPECT_TRUE(closedWhileShown) << "the device is closed before its message";
    EXPECT_EQ(dialog->State().deviceHandle, nullptr);
    EXPECT_EQ(view.CheckedRadio(), 5) << "USB stays checked";
    ExpectNoDeviceShown(view);
}

INSTANTIATE_TEST_SUITE_P(Devices, RefusedOnUsb,
                         testing::Values(RefusedUsbCase{"Tavo I/O-Extension", 0x02000001, &kNotSupported},
                                         // firmware 0.43: listed alone, without a radio scan
                                         RefusedUsbCase{"Tavo VU Vede Vazi", 0x002B0000, &kSelectInterface}));

// The device is unplugged after the listing, so opening the chosen line fails.
TEST_F(SelectUsbDevice, ADeviceGoneSinceTheListingGivesTwoReports) {
    const size_t device = AddUsbBox(box, OwnUsbIdentity("Tavo Interface", 0x013A0003));
    StartDialog();
    Click(ctl::Usb);
    usb.Unplug(device);
    SelectLine(0);
    const std::vector<std::string> shown = TakeMessages();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].rfind("FEHLER bei OpenKxUsbDevice(): KXLIB_ERR_", 0), 0u) << shown[0];
    // Report pads the code to eight places with spaces, as "%8X" does.
    EXPECT_EQ(shown[1], Report("GetKxDeviceTyp", KXLIB_ERR_UNKNOWN_DEVICE_HANDLE));
    EXPECT_EQ(view.CheckedRadio(), 5) << "no fall-back to OFFLINE";
    // The line stays selected while selectedUsbIndex falls back to -1.
    EXPECT_EQ(view.ListGetCurSel(), 0) << "the line stays selected";
    EXPECT_EQ(dialog->State().selectedUsbIndex, -1);
    EXPECT_EQ(dialog->State().deviceHandle, nullptr);
    ExpectNoDeviceShown(view);
}

// The line "No kx-devices found" stands for no device: chosen, it opens
// nothing and shows no error (once it was taken as device 0, whose missing
// handle was reported).
TEST_F(SelectUsbDevice, ALineWithoutADeviceOpensNothing) {
    StartDialog();
    Click(ctl::Usb);
    // The view is used directly because the SelectLine helper asserts an enabled list, and this
    // list is disabled.
    view.SelectLine(0);         // "No kx-devices found ...", in the disabled list
    dialog->SelectUsbDevice();  // as if it had been chosen
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
    EXPECT_EQ(view.CheckedRadio(), 5);
    EXPECT_EQ(dialog->State().selectedUsbIndex, -1);
    EXPECT_EQ(dialog->State().deviceHandle, nullptr);
    ExpectNoDeviceShown(view);
}

}  // namespace
}  // namespace loadertest
