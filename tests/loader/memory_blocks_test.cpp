// Memory blocks and program control: layout, program rows, start and stop.
#include "LoaderFixture.h"

namespace loadertest {
namespace {

// Report code the dialog is expected to show when the simulated box answers a program-name read
// with Status(0xD5); Report() turns it into the exact expected message text.
constexpr uint32_t kInterfaceD5 = 0xE0001FD5;  // a status byte without a meaning of its own

// Fills an image of the given size with one repeated byte; these tests only need StoreProgram to
// get some data, not particular content.
std::vector<uint8_t> Image(size_t size) { return std::vector<uint8_t>(size, 0x5A); }

// Name text and enabled state of one program row, as the view shows them.
struct RowState {
    std::string name;
    bool enabled;
};

// Reads row `program` and also expects its start button and its label to have the name field's
// enabled state, so every caller checks that the three controls change together.
RowState Row(const RecordingView& view, unsigned program) {
    const bool enabled = view.Enabled(ctl::ProgramName[program]);
    EXPECT_EQ(view.Enabled(ctl::StartProgram[program]), enabled) << "start button of row " << program;
    EXPECT_EQ(view.Enabled(panels::ProgramRowLabel[program]), enabled) << "label of row " << program;
    return {view.Text(ctl::ProgramName[program]), enabled};
}

// The failure output carries the row index because the parameterised tests run these checks for
// several rows.
void ExpectRow(const RecordingView& view, unsigned program, const std::string& name, bool enabled) {
    const RowState row = Row(view, program);
    EXPECT_EQ(row.name, name) << "row " << program;
    EXPECT_EQ(row.enabled, enabled) << "row " << program;
}

using ShowMemoryBlocks = LoaderTest;

TEST_F(ShowMemoryBlocks, ShowsTheLayoutAddressesWithSixDigits) {
    kxsim::MemoryLayout layout = kxsim::DemoLayout();
    // Setting the last end to the largest six-digit value checks that the widest address still
    // fits the shown form.
    layout.intRam2End = 0xFFFFFF;
    box->SetLayout(layout);
    StartDialog();
    ConnectCom1();
    // Expected texts in the order of `ids` below: each block's start, then its end, zero-padded to
    // six hex digits with a trailing h, so 0x10000 shows as 010000h.
    const std::vector<std::string> expected{"010000h", "04FFFFh", "050000h", "08FFFFh", "090000h",
                                            "0BFFFFh", "000000h", "0007FFh", "000800h", "FFFFFFh"};
    const int ids[] = {ctl::StartAddress[0], ctl::EndAddress[0], ctl::StartAddress[1], ctl::EndAddress[1],
                       ctl::StartAddress[2], ctl::EndAddress[2], ctl::StartAddress[3], ctl::EndAddress[3],
                       ctl::StartAddress[4], ctl::EndAddress[4]};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(view.Text(ids[i]), expected[i]) << ids[i];
        EXPECT_TRUE(view.Enabled(ids[i]));
    }
    // The dialog's layout array holds the same ten values in the same order: index 0 is block 0's
    // start and index 9 the last end.
    EXPECT_EQ(dialog->State().memoryLayout[0], 0x10000u);
    EXPECT_EQ(dialog->State().memoryLayout[9], 0xFFFFFFu);
    for (int id : panels::MemoryValues) EXPECT_TRUE(view.Enabled(id)) << id;
    for (int id : panels::ReadWrite) EXPECT_TRUE(view.Enabled(id)) << id;
    // The read/write texts are enabled but still hold the single blank from start-up, since
    // nothing has been read.
    for (int id : panels::ReadWriteTexts) EXPECT_TRUE(view.Enabled(id) && view.Text(id) == " ") << id;
    for (int id : panels::DownloadBase) EXPECT_TRUE(view.Enabled(id)) << id;
    for (int id : panels::DownloadReady) EXPECT_FALSE(view.Enabled(id)) << id << ": no image read";
}

TEST_F(ShowMemoryBlocks, RowsWithAndWithoutPrograms) {
    // Flash 1 stays empty, so row 0 shows the placeholder and is disabled while rows 1 and 2 show
    // their stored names.
    box->StoreProgram(kxsim::kFlash2, "Second", Image(10));
    box->StoreProgram(kxsim::kRam, "In RAM", Image(10));
    StartDialog();
    ConnectCom1();
    ExpectRow(view, 0, "No program saved", false);
    ExpectRow(view, 1, "Second", true);
    ExpectRow(view, 2, "In RAM", true);
    EXPECT_TRUE(view.Enabled(ctl::Stop)) << "a missing program is no read error";
    EXPECT_TRUE(view.Enabled(ctl::MemoryBlocksGroup));
}

TEST_F(ShowMemoryBlocks, ANameOfEightyCharactersIsShownWhole) {
    const std::string name(80, 'N');  // stored without a terminating zero
    box->StoreProgram(kxsim::kFlash1, name, Image(10));
    StartDialog();
    ConnectCom1();
    // Row 0 must show all 80 characters; none is dropped to make room for a terminator.
    ExpectRow(view, 0, name, true);
}

// A refresh with a read error in one row; before it the dialog showed three
// programs under their old names.
class ProgramNameReadError : public LoaderTest, public testing::WithParamInterface<unsigned> {};

TEST_P(ProgramNameReadError, EndsTheRefreshAndLeavesTheRowsBelowAsTheyWere) {
    // `failing` is the index of the row whose name read fails in the second refresh.
    const unsigned failing = GetParam();
    box->StoreProgram(kxsim::kFlash1, "Old F1", Image(10));
    box->StoreProgram(kxsim::kFlash2, "Old F2", Image(10));
    box->StoreProgram(kxsim::kRam, "Old RAM", Image(10));
    StartDialog();
    ConnectCom1();

    box->StoreProgram(kxsim::kFlash1, "New F1", Image(10));
    box->StoreProgram(kxsim::kFlash2, "New F2", Image(10));
    box->StoreProgram(kxsim::kRam, "New RAM", Image(10));
    // The box answers `failing` name reads normally and fails the next one. For example, with
    // failing = 1, Flash 1 reads "New F1", Flash 2 fails, and RAM is never read, so it keeps "Old
    // RAM".
    std::vector<kxsim::Fault> faults(failing, kxsim::Fault::None());
    faults.push_back(kxsim::Fault::Status(0xD5));
    box->AddFaults(kxsim::BoxCommand::ProgramName, faults);
    Click(ctl::Com1);  // connect again: the same box, refreshed

    // Exactly one report appears, so the refresh stops at the first failed read instead of
    // reporting each row.
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{Report("GetKxProgramName", kInterfaceD5)});
    const char* newNames[] = {"New F1", "New F2", "New RAM"};
    const char* oldNames[] = {"Old F1", "Old F2", "Old RAM"};
    // Rows before the failing one show the new names, the failing row shows the error text and is
    // disabled, and rows after it keep the names from the first connect.
    for (unsigned row = 0; row < 3; ++row) {
        if (row < failing) ExpectRow(view, row, newNames[row], true);
        if (row == failing) ExpectRow(view, row, "Read error!", false);
        if (row > failing) ExpectRow(view, row, oldNames[row], true);
    }
    EXPECT_TRUE(view.Enabled(ctl::Stop)) << "enabled before, and rows 0 and 1 read (RAM) or not read at all";
    // The radio choice stays at 1, the one checked by connecting, so the read error does not drop
    // the connection.
    EXPECT_EQ(view.CheckedRadio(), 1) << "the device stays connected";
}

INSTANTIATE_TEST_SUITE_P(Rows, ProgramNameReadError, testing::Values(0u, 1u, 2u));

TEST_F(ShowMemoryBlocks, StopNeedsFlash1AndFlash2ReadWithoutError) {
    box->StoreProgram(kxsim::kFlash1, "F1", Image(10));
    // The first name read (Flash 1) succeeds and the second (Flash 2) fails, which ends the
    // refresh before RAM is read.
    box->AddFaults(kxsim::BoxCommand::ProgramName, {kxsim::Fault::None(), kxsim::Fault::Status(0xD5)});
    StartDialog();
    Click(ctl::Com1);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{Report("GetKxProgramName", kInterfaceD5)});
    ExpectRow(view, 0, "F1", true);
    ExpectRow(view, 1, "Read error!", false);
    // Row 2 was never read in this freshly started dialog, so it keeps the empty start-up text and
    // stays disabled.
    ExpectRow(view, 2, "", false);
    // Stop stays disabled because the Flash 2 name read failed, even though Flash 1 was read.
    EXPECT_FALSE(view.Enabled(ctl::Stop));
}

// Formerly a read error that left STOP disabled, so a box with an autostart
// program could never be stopped from the dialog.
class RunningProgramAtConnect : public LoaderTest, public testing::WithParamInterface<unsigned> {};

TEST_P(RunningProgramAtConnect, IsNoReadErrorShowsWhichRunsAndStopReadsTheNames) {
    // `running` is the row whose program the box runs when the dialog connects.
    const unsigned running = GetParam();
    box->StoreProgram(kxsim::kFlash1, "F1", Image(10));
    box->StoreProgram(kxsim::kFlash2, "F2", Image(10));
    box->StoreProgram(kxsim::kRam, "RAM", Image(10));
    box->SetRunning(running);
    StartDialog();
    Click(ctl::Com1);
    // A running program produces no error report at connect.
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
    for (unsigned row = 0; row < 3; ++row) {
        const bool runs = row == running;
        // The running row shows the fixed running text and is enabled; every other row shows three
        // dashes and is disabled.
        EXPECT_EQ(view.Text(ctl::ProgramName[row]), runs ? "Program is running / Programm l\xE4uft" : "---") << row;
        EXPECT_EQ(view.Enabled(ctl::ProgramName[row]), runs) << row;
        EXPECT_EQ(view.Enabled(panels::ProgramRowLabel[row]), runs) << row;
        EXPECT_FALSE(view.Enabled(ctl::StartProgram[row])) << "the box starts nothing while a program runs";
    }
    EXPECT_TRUE(view.Enabled(ctl::Stop));

    // Stopping clears the running mode and makes the dialog read all three names, after which
    // every row is enabled with its stored name.
    Click(ctl::Stop);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
    // Mode 0 is the stopped state; StartsAndStopsAStoredProgram sees 1 while a program runs.
    EXPECT_EQ(box->State().mode, 0);
    ExpectRow(view, 0, "F1", true);
    ExpectRow(view, 1, "F2", true);
    ExpectRow(view, 2, "RAM", true);
    EXPECT_TRUE(view.Enabled(ctl::Stop));
}

INSTANTIATE_TEST_SUITE_P(Programs, RunningProgramAtConnect, testing::Values(0u, 1u, 2u));

TEST_F(ShowMemoryBlocks, AnAutostartProgramCanBeStoppedAndReplaced) {
    box->StoreProgram(kxsim::kFlash1, "Old", Image(10), 2);
    // After power-on the box runs the program by itself, so the connect below meets a running
    // program.
    box->PowerOn();  // the stored program starts by itself
    StartDialog();
    Click(ctl::Com1);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
    Click(ctl::Stop);
    // The image starts at 0x10000, block 0's start in the demo layout, so the download goes to
    // Flash 1 and replaces row 0.
    HexFile file(HexImageText(0x10000, 40));
    view.fileAnswers.push_back(file.Path());
    Click(ctl::ReadHexFile);
    view.TypeText(ctl::DownloadName, "New");
    Click(ctl::DownloadFile);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
    // The expected status text includes its trailing blank.
    EXPECT_EQ(view.Text(ctl::DownloadStatus), "Download ok... ");
    ExpectRow(view, 0, "New", true);
}

TEST_F(ShowMemoryBlocks, ALayoutReadErrorChangesNothing) {
    box->StoreProgram(kxsim::kFlash1, "F1", Image(10));
    StartDialog();
    ConnectCom1();
    kxsim::MemoryLayout moved = kxsim::DemoLayout();
    moved.flash1Start = 0x20000;
    box->SetLayout(moved);
    box->StoreProgram(kxsim::kFlash1, "Other", Image(10));
    // The device check reads the layout first; the refresh's read fails.
    box->AddFaults(kxsim::BoxCommand::MemoryLayout, {kxsim::Fault::None(), kxsim::Fault::Silence()});
    Click(ctl::Com1);
    const std::vector<std::string> shown = TakeMessages();
    // ASSERT stops the test before shown[0] is read if no message came.
    ASSERT_EQ(shown.size(), 1u);
    // rfind at position 0 checks only that the message starts with this prefix; the rest of the
    // text is not checked.
    EXPECT_EQ(shown[0].rfind("FEHLER bei GetKxMemoryLayout(): ", 0), 0u) << shown[0];
    // The address field, the dialog's layout copy and the row name all keep their values from the
    // first connect, not the moved layout or the name "Other".
    EXPECT_EQ(view.Text(ctl::StartAddress[0]), "010000h");
    EXPECT_EQ(dialog->State().memoryLayout[0], 0x10000u);
    ExpectRow(view, 0, "F1", true);
    EXPECT_TRUE(view.Enabled(ctl::Stop));
}

TEST_F(ShowMemoryBlocks, DisconnectedEmptiesTheNamesAndKeepsAddressesAndDownloadTexts) {
    box->StoreProgram(kxsim::kFlash1, "F1", Image(10));
    StartDialog();
    ConnectCom1();
    HexFile file(HexImageText(0x10000, 16));
    view.fileAnswers.push_back(file.Path());
    Click(ctl::ReadHexFile);
    // Going offline after a file was read shows which texts survive a disconnect.
    Click(ctl::Offline);
    // All three rows lose their names and are disabled, whatever they held before.
    for (unsigned row = 0; row < 3; ++row) ExpectRow(view, row, "", false);
    EXPECT_FALSE(view.Enabled(ctl::Stop));
    EXPECT_EQ(view.Text(ctl::StartAddress[0]), "010000h");
    // The fit message and file path from the read file stay shown while the device is gone.
    EXPECT_EQ(view.Text(ctl::FitMessage), "Program for FLASH-1 Memory");
    EXPECT_EQ(view.Text(ctl::HexFilePath), file.Path());
    for (int id : panels::All) {
        const bool connectionControl =
            std::find(std::begin(panels::AlwaysEnabled), std::end(panels::AlwaysEnabled), id) != std::end(panels::AlwaysEnabled);
        // The device list is left out of this check; only the always-enabled connection controls
        // may stay enabled besides it.
        if (!connectionControl && id != ctl::DeviceList) {
            EXPECT_FALSE(view.Enabled(id)) << id;
        }
    }
}

using StartProgram = LoaderTest;

TEST_F(StartProgram, StartsAndStopsAStoredProgram) {
    box->StoreProgram(kxsim::kFlash2, "F2", Image(10));
    StartDialog();
    ConnectCom1();
    Click(ctl::StartProgram[1]);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(box->State().mode, 1);
    // Program index 1 is the program of row 1 (Flash 2), whose button was clicked.
    EXPECT_EQ(box->State().program, 1);
    Click(ctl::Stop);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(box->State().mode, 0);
}

TEST_F(StartProgram, ReportsWhatTheBoxRefusesAndChangesNothing) {
    box->StoreProgram(kxsim::kFlash1, "F1", Image(10));
    box->StoreProgram(kxsim::kRam, "RAM", Image(10));
    StartDialog();
    ConnectCom1();
    // Stop with no program running is reported by the box.
    Click(ctl::Stop);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{Report("StopKxProgram", KXLIB_ERR_IF_NO_PROGRAM_IS_RUNNING)});
    dialog->StartProgram(1);  // empty Flash 2 (its button is disabled)
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{Report("StartKxProgram", KXLIB_ERR_IF_NO_PROGRAM)});
    // Starting RAM (row 2) succeeds silently; the following start of Flash 1 is refused because a
    // program already runs, and the report's code names that state.
    Click(ctl::StartProgram[2]);
    Click(ctl::StartProgram[0]);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{Report("StartKxProgram", KXLIB_INFO_PROGRAM_2_IS_RUNNING)});
    // The box still runs program 2, so the refused start changed nothing; the rows and Stop keep
    // their state.
    EXPECT_EQ(box->State().program, 2);
    ExpectRow(view, 0, "F1", true);
    ExpectRow(view, 2, "RAM", true);
    EXPECT_TRUE(view.Enabled(ctl::Stop));
}

}  // namespace
}  // namespace loadertest
