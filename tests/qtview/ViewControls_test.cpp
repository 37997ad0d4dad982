// What the controls do for the controller: the radio group, the device list,
// the bound edits, the events, and the Windows-1252 boundary.
#include "loader/ControlIds.h"
#include "qtview/ViewFixture.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

using View = ViewFixture;

// The radio ids in connection-choice order: a choice value is the index of its button here, so 0
// is Offline and 5 is Usb.
const int kRadios[] = {ctl::Offline, ctl::Com1, ctl::Com2, ctl::Com3, ctl::Com4, ctl::Usb};

TEST_F(View, TheRadioGroupShowsAndReadsTheConnectionChoice) {
    // The values cover both ends, a repeat and the out-of-range -1 and 6, so each load must clear
    // the previous check. A choice of 6 checks no button, and the save then reads back -1.
    for (int choice : {-1, 0, 3, 5, 2, 6, -1}) {
        fields.connectionChoice = choice;
        ASSERT_TRUE(view.ExchangeData(false));
        for (int i = 0; i < 6; ++i) EXPECT_EQ(W<QRadioButton>(kRadios[i])->isChecked(), i == choice) << choice;
        // 99 is written before each save, so the expectation shows that the save overwrites the
        // field rather than leaving it alone.
        fields.connectionChoice = 99;
        ASSERT_TRUE(view.ExchangeData(true));
        EXPECT_EQ(fields.connectionChoice, choice >= 0 && choice <= 5 ? choice : -1);
    }
}

TEST_F(View, ClickingARadioButtonChecksItAndSendsItsEventEachTime) {
    Show();
    fields.connectionChoice = 0;
    view.ExchangeData(false);
    // The second click on the already checked Com2 still sends its id, so the controller sees
    // every click and not only changes.
    Click(ctl::Com2);
    Click(ctl::Com2);
    Click(ctl::Usb);
    EXPECT_EQ(events, (std::vector<int>{ctl::Com2, ctl::Com2, ctl::Usb}));
    // Only Usb is checked after the clicks, so the save reads choice 5, and the Offline radio
    // loaded from choice 0 is no longer checked.
    view.ExchangeData(true);
    EXPECT_EQ(fields.connectionChoice, 5);
    EXPECT_FALSE(W<QRadioButton>(ctl::Offline)->isChecked());
}

TEST_F(View, ButtonsAndTheCheckBoxSendTheirIdsUnlessDisabled) {
    Show();
    for (int id : {ctl::ScanUsb, ctl::Read, ctl::Write, ctl::ReadHexFile, ctl::DownloadFile, ctl::StartProgram[0],
                   ctl::StartProgram[1], ctl::StartProgram[2], ctl::Stop, ctl::Autostart, ctl::Exit})
        Click(id);
    // Events arrive in click order, one for each click, so no control id is dropped or merged.
    EXPECT_EQ(events, (std::vector<int>{ctl::ScanUsb, ctl::Read, ctl::Write, ctl::ReadHexFile, ctl::DownloadFile,
                                        ctl::StartProgram[0], ctl::StartProgram[1], ctl::StartProgram[2], ctl::Stop,
                                        ctl::Autostart, ctl::Exit}));
    events.clear();
    // The disabled set includes a push button, a radio button and the check box, so each kind of
    // control has to swallow the click while disabled.
    for (int id : {ctl::ScanUsb, ctl::Com1, ctl::Stop, ctl::Autostart}) {
        view.EnableControl(id, false);
        Click(id);
        EXPECT_FALSE(view.Control(id)->isEnabled());
    }
    EXPECT_TRUE(events.empty());
    // The swallowed click on Com1 did not check it either, so a disabled radio changes neither its
    // state nor the events.
    EXPECT_FALSE(W<QRadioButton>(ctl::Com1)->isChecked());
}

TEST_F(View, AHiddenControlKeepsItsTextAndState) {
    Show();
    view.SetControlText(ctl::HexFilePath, "/tmp/a.hex");
    view.SetControlText(ctl::FitMessage, "Program for RAM Memory");
    view.EnableControl(ctl::HexFilePath, false);
    view.ShowControl(ctl::HexFilePath, false);
    view.ShowControl(ctl::FitMessage, false);
    // Settle lets the hide take effect before isHidden is checked.
    Settle();
    EXPECT_TRUE(view.Control(ctl::HexFilePath)->isHidden());
    view.ShowControl(ctl::HexFilePath, true);
    view.ShowControl(ctl::FitMessage, true);
    // After showing again, the control keeps the disabled state and the text that were set while
    // it was visible.
    EXPECT_TRUE(view.Control(ctl::HexFilePath)->isVisible());
    EXPECT_FALSE(view.Control(ctl::HexFilePath)->isEnabled());
    EXPECT_EQ(FieldEdit(ctl::HexFilePath)->text(), QStringLiteral("/tmp/a.hex"));
    EXPECT_EQ(W<QLabel>(ctl::FitMessage)->text(), QStringLiteral("Program for RAM Memory"));
    // Unknown ids are ignored.
    view.ShowControl(4711, false);
    view.EnableControl(4711, false);
    view.SetControlText(4711, "x");
}

TEST_F(View, TheListKeepsItsLinesSortedWithTheirData) {
    auto* list = W<QListWidget>(ctl::DeviceList);
    struct Add {
        const char* line;
        int position;
    };
    // Right-aligned indexes sort as numbers; case does not decide the order.
    const Add adds[] = {{" 2:   c", 0}, {" 0:   a", 0}, {"10:   k", 2}, {" 1:   b", 1}, {" 9:   J", 3}, {" 9:   j", 4}};
    for (const Add& add : adds) {
        // ListAddString returns the row where the line landed. Traced: " 2" goes to 0, " 0" goes
        // to 0 and pushes " 2" to 1, "10" goes to 2, " 1" goes to 1, " 9: J" goes to 3, and " 9:
        // j" goes to 4, after the equal-ranked J.
        const int k = view.ListAddString(add.line);
        EXPECT_EQ(k, add.position) << add.line;
        // The data is set after the insert, so count already includes the new line: " 2: c" gets
        // 100, " 0: a" gets 200, and so on up to 600. The table at 154 shows that each value moved
        // with its line as later inserts shifted the rows.
        view.ListSetItemData(k, static_cast<uint32_t>(list->count() * 100));
    }
    const QStringList expected = {" 0:   a", " 1:   b", " 2:   c", " 9:   J", " 9:   j", "10:   k"};
    const uint32_t data[] = {200, 400, 100, 500, 600, 300};
    ASSERT_EQ(list->count(), 6);
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(list->item(row)->text(), expected[row]);
        EXPECT_EQ(view.ListItemData(row), data[row]);
    }
    view.ListSetItemData(17, 1);  // no such line: ignored
    // Emptying the list also drops the selection, so the current selection reads -1 afterwards.
    view.ListResetContent();
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(view.ListGetCurSel(), -1);
}

TEST_F(View, OnlyTheUserSelectingALineSendsTheListEvent) {
    Show();
    for (const char* line : {" 0: first", " 1: second", " 2: third"}) view.ListAddString(line);
    // Selections made by the controller send no event. Row 7 does not exist in the three-line
    // list, so it selects nothing.
    view.ListSetCurSel(2);
    EXPECT_EQ(view.ListGetCurSel(), 2);
    view.ListSetCurSel(-1);
    EXPECT_EQ(view.ListGetCurSel(), -1);
    view.ListSetCurSel(7);
    EXPECT_EQ(view.ListGetCurSel(), -1);
    EXPECT_TRUE(events.empty());

    int selectedInHandler = -2;
    // The handler records the selection while it handles the list event, which shows that the new
    // selection is already in place when the event arrives.
    view.SetCommandHandler([&](int id) {
        events.push_back(id);
        if (id == ctl::DeviceList) selectedInHandler = view.ListGetCurSel();
    });
    ClickListRow(1);
    EXPECT_EQ(events, std::vector<int>{ctl::DeviceList});
    EXPECT_EQ(selectedInHandler, 1);

    // A line selected again after the selection was cleared is a new choice.
    view.ListSetCurSel(-1);
    ClickListRow(1);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(selectedInHandler, 1);

    // Emptying the list sends no event, even though it drops the selected line.
    view.ListResetContent();
    EXPECT_EQ(events.size(), 2u);

    view.ListAddString(" 0: only");
    // The disabled list neither selects the clicked row nor sends an event.
    view.EnableControl(ctl::DeviceList, false);
    ClickListRow(0);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(view.ListGetCurSel(), -1);
}

// Formerly Ctrl+click cleared the selection, and a click on the selected
// line sent nothing, so a device that failed to open could not be retried.
TEST_F(View, TheSelectedLineCannotBeClearedAndAClickOnItIsSentAgain) {
    Show();
    for (const char* line : {" 0: first", " 1: second", " 2: third"}) view.ListAddString(line);
    // Events per click, traced: the first click sends one event. The Ctrl+click on the selected
    // line sends a second and keeps the line. The plain click again sends a third, and the click
    // on row 2 sends a fourth.
    ClickListRow(1);
    EXPECT_EQ(events, std::vector<int>{ctl::DeviceList});
    ClickListRow(1, Qt::ControlModifier);
    EXPECT_EQ(view.ListGetCurSel(), 1) << "Ctrl+click keeps the line";
    ClickListRow(1);
    EXPECT_EQ(events, std::vector<int>(3, ctl::DeviceList)) << "each click on the selected line";
    ClickListRow(2);
    EXPECT_EQ(events, std::vector<int>(4, ctl::DeviceList)) << "one event for a new line";
    EXPECT_EQ(view.ListGetCurSel(), 2);
}

TEST_F(View, TypedTextReachesTheFieldsInWindows1252) {
    Show();
    view.ExchangeData(false);
    // The text contains characters that have one byte in Windows-1252 (ü, ß, €) and one that has
    // none (Ж). The expectation at 227 shows the missing one saved as "?".
    Type(ctl::DownloadName, QString::fromUtf16(u"Grüße € Ж"));
    // The address and data fields take any typed text. "12-34" and "0x1238" are saved exactly as
    // typed, with no check at this level.
    QTest::keyClicks(view.Control(ctl::ReadAddress), QStringLiteral("0x1238"));
    QTest::keyClicks(view.Control(ctl::WriteAddress), QStringLiteral("12-34"));
    QTest::keyClicks(view.Control(ctl::WriteData), QStringLiteral("1FF"));
    // Clicking the check box after the load checks it, and the save stores it as 1.
    Click(ctl::Autostart);
    ASSERT_TRUE(view.ExchangeData(true));
    EXPECT_EQ(fields.downloadName, "Gr\xFC\xDF" "e \x80 ?");
    EXPECT_EQ(fields.readAddressText, "0x1238");
    EXPECT_EQ(fields.writeAddressText, "12-34");
    EXPECT_EQ(fields.writeDataText, "1FF");
    EXPECT_EQ(fields.autostart, 1);
}

TEST_F(View, FieldsReachTheControlsInUnicode) {
    // Each byte is read as Windows-1252 when the field is shown. An empty name stays empty.
    fields.programName[0] = "Ampel f\xFCr Stra\xDF" "e";
    fields.programName[1] = "No program saved";
    fields.programName[2] = "";
    fields.downloadName = "\x80uro";
    fields.readAddressText = "1238";
    fields.autostart = 1;
    ASSERT_TRUE(view.ExchangeData(false));
    EXPECT_EQ(W<QLineEdit>(ctl::ProgramName[0])->text(), QString::fromUtf16(u"Ampel für Straße"));
    EXPECT_EQ(W<QLineEdit>(ctl::ProgramName[1])->text(), QStringLiteral("No program saved"));
    EXPECT_EQ(W<QLineEdit>(ctl::DownloadName)->text(), QString::fromUtf16(u"€uro"));
    EXPECT_EQ(W<QLineEdit>(ctl::ReadAddress)->text(), QStringLiteral("1238"));
    EXPECT_TRUE(W<QCheckBox>(ctl::Autostart)->isChecked());
    // Loading 0 clears the check that the previous load set.
    fields.autostart = 0;
    view.ExchangeData(false);
    EXPECT_FALSE(W<QCheckBox>(ctl::Autostart)->isChecked());

    // A text the controller sets into a bound edit is what the next save reads.
    view.SetControlText(ctl::ProgramName[1], "---");
    view.ExchangeData(true);
    EXPECT_EQ(fields.programName[1], "---");

    // Texts set on labels and list lines go through the same Windows-1252 conversion as the bound
    // fields. Settle runs the event loop, which puts stored texts into the controls before they
    // are read.
    view.SetControlText(ctl::DeviceTypeText, "KX Tavo Interface (\xFC" "ber VU Vede Vazi)");
    view.ListAddString("No kx-devices found / keine kx-Ger\xE4te gefunden");
    Settle();
    EXPECT_EQ(W<QLabel>(ctl::DeviceTypeText)->text(), QString::fromUtf16(u"KX Tavo Interface (über VU Vede Vazi)"));
    EXPECT_EQ(W<QListWidget>(ctl::DeviceList)->item(0)->text(),
              QString::fromUtf16(u"No kx-devices found / keine kx-Geräte gefunden"));
}

TEST_F(View, TextsFromTheBoxAreShownAsTheyAreNeverAsMarkup) {
    // The label keeps plain-text format, so tags appear literally, and leading and trailing spaces
    // are kept as given.
    view.SetControlText(ctl::DeviceTypeText, "<b>bold</b> <img src=\"/etc/passwd\">");
    view.SetControlText(ctl::DownloadStatus, "  Wait...   ");
    Settle();
    EXPECT_EQ(W<QLabel>(ctl::DeviceTypeText)->textFormat(), Qt::PlainText);
    EXPECT_EQ(W<QLabel>(ctl::DeviceTypeText)->text(), QStringLiteral("<b>bold</b> <img src=\"/etc/passwd\">"));
    EXPECT_EQ(W<QLabel>(ctl::DownloadStatus)->text(), QStringLiteral("  Wait...   "));
}

// The tooltip formerly held the cut text alone, and nothing for a whole
// one: now the whole text stands above what the control means.
TEST_F(View, ATextCutByItsPlaceShowsWholeInItsTooltipAboveItsMeaning) {
    view.SetControlText(ctl::DeviceTypeText, "KX Tavo Interface (Lumic Interface Modus) with a long tail");
    view.SetControlText(ctl::FirmwareText, "1.58");
    Settle();
    // The long device text is cut on screen, so its tooltip holds the whole text, a blank line,
    // then the bilingual meaning. The firmware text "1.58" fits, so its tooltip holds only the
    // meaning.
    EXPECT_EQ(W<QLabel>(ctl::DeviceTypeText)->toolTip(),
              QStringLiteral("KX Tavo Interface (Lumic Interface Modus) with a long tail\n\n"
                             "Art der verbundenen Box.\nType of the connected box."));
    EXPECT_EQ(W<QLabel>(ctl::FirmwareText)->toolTip(),
              QStringLiteral("Firmware-Version der verbundenen Box.\nFirmware version of the connected box."));
}

// The stored programs' names are no longer typed into (they are read-only):
// they keep the 80-character limit, and only the download's name is typed.
TEST_F(View, TheNameFieldsHoldAtMostEightyCharactersAndOnlyTheDownloadNameIsTyped) {
    Show();
    view.ExchangeData(false);
    // 85 characters are typed so the 80-character limit has 5 to cut. The address field has no
    // limit and keeps all 85.
    const QString typed(85, QLatin1Char('n'));
    for (int id : {ctl::ProgramName[0], ctl::ProgramName[1], ctl::ProgramName[2], ctl::DownloadName})
        EXPECT_EQ(W<QLineEdit>(id)->maxLength(), 80) << id;
    QTest::keyClicks(view.Control(ctl::DownloadName), typed);
    EXPECT_EQ(W<QLineEdit>(ctl::DownloadName)->text().size(), 80);
    // The address fields are free text.
    QTest::keyClicks(view.Control(ctl::ReadAddress), typed);
    EXPECT_EQ(W<QLineEdit>(ctl::ReadAddress)->text().size(), 85);
    ASSERT_TRUE(view.ExchangeData(true));
    EXPECT_EQ(fields.downloadName, std::string(80, 'n'));
    // An 80-character name is within the limit, so the save succeeds without a message.
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(View, ASaveOverTheLimitFailsWholeAndSaysSo) {
    Show();
    view.ExchangeData(false);
    QTest::keyClicks(view.Control(ctl::ReadAddress), QStringLiteral("1238"));
    Click(ctl::Com3);
    // SetControlText puts in 81 characters, which typing could not, so the check happens at save
    // time.
    view.SetControlText(ctl::DownloadName, std::string(81, 'x'));
    fields.connectionChoice = 0;
    // The failed save writes nothing: the Com3 click and the typed address stay unsaved, the
    // choice keeps the 0 set just before, and focus moves to the field over the limit.
    EXPECT_FALSE(view.ExchangeData(true));
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Geben Sie bitte nicht mehr als 80 Zeichen ein.")});
    EXPECT_EQ(fields.connectionChoice, 0);
    EXPECT_EQ(fields.readAddressText, "");
    EXPECT_EQ(fields.downloadName, "");
    EXPECT_EQ(view.focusWidget(), view.Control(ctl::DownloadName));

    // Exactly 80 characters pass.
    view.SetControlText(ctl::DownloadName, std::string(80, 'x'));
    // With exactly 80 characters the same save succeeds, and the values held back before (Com3 as
    // 3, the address) now reach the fields.
    EXPECT_TRUE(view.ExchangeData(true));
    EXPECT_EQ(fields.downloadName, std::string(80, 'x'));
    EXPECT_EQ(fields.connectionChoice, 3);
    EXPECT_EQ(fields.readAddressText, "1238");
}

// The stored programs' names formerly took typing ("RAM TestXYZ") that went
// nowhere; now they, like the path, show what is there and can be copied.
TEST_F(View, ThePathAndTheStoredProgramNamesCannotBeTypedIntoButCopied) {
    Show();
    view.SetControlText(ctl::HexFilePath, "/data/prog.hex");
    // The path set before the loads still shows after them. The second load puts the new
    // programName[2] into its field.
    view.ExchangeData(false);
    fields.programName[2] = "RAM Test";
    view.ExchangeData(false);
    struct Case {
        int id;
        QString shown;
    };
    for (const Case& c : {Case{ctl::HexFilePath, QStringLiteral("/data/prog.hex")},
                          Case{ctl::ProgramName[2], QStringLiteral("RAM Test")}}) {
        // FieldEdit reaches the line edit inside the path control as well as a plain edit.
        QLineEdit* field = FieldEdit(c.id);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_End);
        QTest::keyClicks(field, QStringLiteral("XYZ"));
        // End, the typed "XYZ" and Backspace all leave the text unchanged, while Ctrl+A and Ctrl+C
        // still copy all of it.
        QTest::keyClick(field, Qt::Key_Backspace);
        EXPECT_EQ(field->text(), c.shown) << c.id;
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.shown) << c.id;
    }
    // The save after the attempted typing reads back the loaded name unchanged.
    ASSERT_TRUE(view.ExchangeData(true));
    EXPECT_EQ(fields.programName[2], "RAM Test");
}

}  // namespace
