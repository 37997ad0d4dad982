// The recording view keeps the toolkit behaviour the controller relies on.
#include <gtest/gtest.h>

#include "loader/ControlIds.h"
#include "loader/RecordingView.h"

namespace {

TEST(RecordingView, ListKeepsLinesSortedAndAnswersTheirPositions) {
    RecordingView view;
    EXPECT_EQ(view.ListAddString("10: ten"), 0);
    // Lines sort by text, and the leading blank puts " 2" before "10"; each add returns the new
    // line's index.
    EXPECT_EQ(view.ListAddString(" 2: two"), 0);
    view.ListSetCurSel(1);  // "10: ten"
    // Inserting before the selected line moves the selection index with it, from 1 to 2.
    EXPECT_EQ(view.ListAddString(" 9: nine"), 1);
    EXPECT_EQ(view.ListGetCurSel(), 2) << "the selection follows its line";
    EXPECT_EQ(view.ListAddString("b"), 3);
    EXPECT_EQ(view.ListAddString("A"), 3) << "sorted without regard to case";
    view.ListSetItemData(1, 9);
    EXPECT_EQ(view.ListLines()[1].data, 9u);
    EXPECT_EQ(view.ListTexts(), (std::vector<std::string>{" 2: two", " 9: nine", "10: ten", "A", "b"}));

    view.ListSetCurSel(7);
    EXPECT_EQ(view.ListGetCurSel(), -1) << "a line that is not there selects nothing";
    view.ListSetCurSel(0);
    // Reset drops all lines and also the selection made just before it.
    view.ListResetContent();
    EXPECT_TRUE(view.ListLines().empty());
    EXPECT_EQ(view.ListGetCurSel(), -1);
}

TEST(RecordingView, ExchangesAllBoundFieldsAndKeepsTheEightyCharacterRule) {
    RecordingView view;
    LoaderFields fields;
    view.AttachFields(&fields);
    fields.connectionChoice = 2;
    fields.programName[1] = "P2";
    fields.autostart = 1;
    ASSERT_TRUE(view.ExchangeData(false));
    EXPECT_EQ(view.CheckedRadio(), 2);
    EXPECT_TRUE(view.Checked(ctl::Com2));
    EXPECT_EQ(view.Text(ctl::ProgramName[1]), "P2");
    EXPECT_TRUE(view.Checked(ctl::Autostart));

    // Values typed here reach `fields` only through the save-direction exchange that follows.
    view.CheckRadio(ctl::Usb);
    view.TypeText(ctl::ReadAddress, "0x1238");
    view.TypeText(ctl::DownloadName, std::string(90, 'n'));  // the field takes 80
    view.TypeText(ctl::ProgramName[1], "typed");             // read-only: takes nothing
    ASSERT_TRUE(view.ExchangeData(true));
    EXPECT_EQ(fields.programName[1], "P2");
    // The USB radio is stored as choice 5, while choice 2 checked COM2 above.
    EXPECT_EQ(fields.connectionChoice, 5);
    EXPECT_EQ(fields.readAddressText, "0x1238");
    EXPECT_EQ(fields.downloadName, std::string(80, 'n'));

    // ForceText puts 81 characters where typing could not, so the next save exchange fails on the
    // 80-character rule.
    view.ForceText(ctl::ProgramName[0], std::string(81, 'p'));
    view.TypeText(ctl::WriteData, "FF");
    EXPECT_FALSE(view.ExchangeData(true));
    EXPECT_EQ(fields.writeDataText, "") << "a failed exchange copies nothing";
    EXPECT_EQ(view.messages, std::vector<std::string>{"Geben Sie bitte nicht mehr als 80 Zeichen ein."});
}

}  // namespace
