// The download flow: reading a HEX file into the panel, and downloading it.
#include "LoaderFixture.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>

#include "loader/SystemErrorTexts.h"

namespace loadertest {
namespace {

class DownloadFlow : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        StartDialog();
        ConnectCom1();
    }

    void ReadFile(const HexFile& file) {
        view.fileAnswers.push_back(file.Path());
        Click(ctl::ReadHexFile);
    }

    bool BoxSawADownload() const {
        const std::vector<kxsim::BoxCommand> log = box->CommandLog();
        return std::find(log.begin(), log.end(), kxsim::BoxCommand::DownloadStart) != log.end();
    }
};

// The zeros that start a read formerly came when the file dialog opened, so a
// cancel lost the loaded file: now they come once a file was chosen.
TEST_F(DownloadFlow, ReadingAFileShowsZerosOnceChosenThenItsRangeSizeAndBlock) {
    HexFile file(HexImageText(0x10000, 300));
    std::vector<std::string> atChoice;
    view.onChooseOpenFile = [&] {
        atChoice = {view.Text(ctl::MinAddress), view.Text(ctl::MaxAddress), view.Text(ctl::Size)};
    };
    std::vector<std::string> whileReading;
    view.onRedraw = [&] {
        whileReading = {view.Text(ctl::HexFilePath), view.Text(ctl::MinAddress), view.Text(ctl::MaxAddress),
                        view.Text(ctl::Size)};
    };
    ReadFile(file);

    EXPECT_TRUE(view.messages.empty());
    ASSERT_EQ(view.fileDialogCalls.size(), 1u);
    EXPECT_EQ(view.fileDialogCalls[0].title, "Select Tavo-Interface Downloadfile");
    EXPECT_EQ(view.fileDialogCalls[0].filterDescription, "Tavo-Downloadfile *.hex");
    EXPECT_EQ(view.fileDialogCalls[0].filterPattern, "*.hex;*.ihx") << "formerly *.hex alone";
    EXPECT_EQ(atChoice, (std::vector<std::string>{"", "", ""})) << "nothing changes before a file is chosen";
    EXPECT_EQ(whileReading, (std::vector<std::string>{file.Path(), "       0", "       0", "0"}))
        << "the path and the zeros are on screen during the read";

    EXPECT_EQ(view.Text(ctl::HexFilePath), file.Path());
    EXPECT_EQ(view.Text(ctl::MinAddress), "10000h");
    EXPECT_EQ(view.Text(ctl::MaxAddress), "1012bh");
    EXPECT_EQ(view.Text(ctl::Size), "300");
    EXPECT_EQ(view.Text(ctl::FitMessage), "Program for FLASH-1 Memory");
    EXPECT_EQ(view.Text(ctl::DownloadStatus), " ");
    for (int id : panels::DownloadReady) EXPECT_TRUE(view.Enabled(id)) << id;
    EXPECT_TRUE(view.Enabled(ctl::DownloadName));
    EXPECT_TRUE(view.Enabled(ctl::NameLabel));
    EXPECT_EQ(dialog->State().image.downloadBlock, 0);
    EXPECT_EQ(dialog->State().image.downloadReady, 1);
}

TEST_F(DownloadFlow, SizeIsTheSpanOfTheImageGapsIncluded) {
    // 4 bytes at 0x50000 and 2 at 0x50100: six bytes read, a span of 0x102.
    HexFile file(HexRecord(4, 0, {0x00, 0x05}) + HexRecord(0, 0x0000, {1, 2, 3, 4}) +
                 HexRecord(0, 0x0100, {5, 6}) + HexRecord(1, 0, {}));
    ReadFile(file);
    EXPECT_EQ(view.Text(ctl::Size), "258");
    EXPECT_EQ(view.Text(ctl::MinAddress), "50000h");
    EXPECT_EQ(view.Text(ctl::MaxAddress), "50101h");
    EXPECT_EQ(view.Text(ctl::FitMessage), "Program for FLASH-2 Memory");
    EXPECT_FALSE(view.Enabled(ctl::Autostart)) << "autostart is for Flash 1 only";
    EXPECT_TRUE(view.Enabled(ctl::DownloadFile));
}

// Formerly a cancel threw the loaded file away: it emptied the path, showed
// "ffffffffh", "0h", size 2 and "Wrong START address!" and greyed "Download
// File".  Now the panel stays as it was and the image still goes.
TEST_F(DownloadFlow, CancellingTheFileDialogKeepsTheLoadedImageInsteadOfClearingIt) {
    HexFile file(HexImageText(0x10000, 32));
    ReadFile(file);
    view.TypeText(ctl::DownloadName, "Kept");
    std::map<int, std::pair<std::string, bool>> before;
    for (int id : panels::All) before[id] = {view.Text(id), view.Enabled(id)};

    Click(ctl::ReadHexFile);  // no answer scripted: the user cancels
    EXPECT_TRUE(view.messages.empty());
    for (int id : panels::All) EXPECT_EQ((std::pair{view.Text(id), view.Enabled(id)}), before[id]) << id;
    EXPECT_EQ(view.Text(ctl::HexFilePath), file.Path());
    EXPECT_EQ(view.Text(ctl::FitMessage), "Program for FLASH-1 Memory");
    EXPECT_EQ(dialog->State().image.downloadReady, 1);

    Click(ctl::DownloadFile);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.Text(ctl::DownloadStatus), "Download ok... ");
    EXPECT_EQ(box->PeekRange(0x10000, 32), HexImageBytes(32));
    EXPECT_EQ(view.Text(ctl::ProgramName[0]), "Kept");
}

// Formerly two boxes: "KxLoaderDlg/2064 - FEHLER beim \xD6ffnen der Datei: 2",
// then "Fehler bei der Speicherverwaltung - ung\xFCltiger Zeiger", which was
// false.  Now one, with the system's reason and the file.
TEST_F(DownloadFlow, AFileThatCannotBeTakenInGivesOneMessageWithItsReasonAndName) {
    const std::string missing = std::filesystem::temp_directory_path() / "kxloader-no-such-file.hex";
    const std::string folder = std::filesystem::temp_directory_path();
    struct Case {
        std::string path;
        std::string message;
    };
    const Case cases[] = {
        {missing, "FEHLER\nDie Datei kann nicht ge\xF6" "ffnet werden: Datei oder Verzeichnis nicht gefunden\n\n"
                  "ERROR\nThe file cannot be opened: No such file or directory\n\n" + missing},
        {folder, "FEHLER\nDie Datei kann nicht gelesen werden: Ist ein Verzeichnis\n\n"
                 "ERROR\nThe file cannot be read: Is a directory\n\n" + folder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        view.fileAnswers.push_back(c.path);
        Click(ctl::ReadHexFile);
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{c.message});
        EXPECT_EQ(view.Text(ctl::HexFilePath), c.path);
        EXPECT_EQ(dialog->State().image.downloadReady, 0);
        EXPECT_FALSE(view.Enabled(ctl::DownloadFile));
    }
}

TEST(SystemErrorTexts, NameTheReasonInGermanAndEnglishAndNumberAnyOther) {
    EXPECT_EQ(SystemErrorTextOf(EACCES).german, "Keine Berechtigung");
    EXPECT_EQ(SystemErrorTextOf(EACCES).english, "Permission denied");
    EXPECT_EQ(SystemErrorTextOf(12345).german, "Systemfehler 12345");
    EXPECT_EQ(SystemErrorTextOf(12345).english, "System error 12345");
}

// Formerly a file with only its end record read as an image of size 2 at
// ffffffffh that fitted nowhere.
TEST_F(DownloadFlow, AFileWithoutDataIsAnError) {
    HexFile good(HexImageText(0x10000, 32));
    ReadFile(good);
    HexFile file(HexRecord(1, 0, {}));
    ReadFile(file);
    EXPECT_EQ(view.messages, std::vector<std::string>{"FEHLER\nDie Datei enth\xE4" "lt keine Daten: kein Datensatz, "
                                                      "nichts zum Download.\n\nERROR\nThe file holds no data: not a "
                                                      "single data record, nothing to download."});
    EXPECT_EQ(view.Text(ctl::MinAddress), "ffffffffh");
    EXPECT_EQ(view.Text(ctl::MaxAddress), "0h");
    EXPECT_EQ(view.Text(ctl::Size), "0");
    EXPECT_EQ(view.Text(ctl::FitMessage), " ");
    for (int id : {ctl::DownloadFile, ctl::DownloadName, ctl::Autostart}) EXPECT_FALSE(view.Enabled(id)) << id;
    EXPECT_EQ(dialog->State().image.downloadReady, 0);
}

// Records that write the same addresses again: the later ones win, and the
// line under the fit message says how many bytes they wrote twice.
TEST_F(DownloadFlow, OverlappingRecordsAreNamedUnderTheFitMessage) {
    const std::vector<uint8_t> first(32, 0x11), second(8, 0x22);
    HexFile file(HexRecord(4, 0, {0x00, 0x05}) + HexRecord(0, 0x0000, first) + HexRecord(0, 0x0010, second) +
                 HexRecord(1, 0, {}));
    ReadFile(file);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.Text(ctl::FitMessage), "Program for FLASH-2 Memory");
    EXPECT_EQ(view.Text(ctl::DownloadStatus), "Overlap: 8 bytes, lowest at 50010h");
    EXPECT_EQ(view.Text(ctl::Size), "32");
    EXPECT_TRUE(view.Enabled(ctl::DownloadFile));

    Click(ctl::DownloadFile);
    std::vector<uint8_t> stored = first;
    std::copy(second.begin(), second.end(), stored.begin() + 0x10);
    EXPECT_EQ(box->PeekRange(0x50000, 32), stored);

    // The next file's outcome replaces the note, whether it reads or not.
    HexFile broken(HexRecord(0, 0, {1, 2}) + ":0100000001FF\r\n");
    ReadFile(broken);
    TakeMessages();
    EXPECT_EQ(view.Text(ctl::DownloadStatus), " ");
}

TEST_F(DownloadFlow, AnImageThatDoesNotFitCannotBeDownloaded) {
    struct Case {
        std::string hex;
        const char* message;
    };
    const Case cases[] = {
        // Starts at Flash 2 and reaches into RAM.
        {HexRecord(4, 0, {0x00, 0x05}) + HexRecord(0, 0, {1}) + HexRecord(4, 0, {0x00, 0x09}) +
             HexRecord(0, 0, {2}) + HexRecord(1, 0, {}),
         "Program too big for FLASH-2 Memory"},
        // One byte after the start of Flash 1.
        {HexImageText(0x10001, 8), "Wrong START address!   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        HexFile file(c.hex);
        ReadFile(file);
        EXPECT_TRUE(view.messages.empty());
        EXPECT_EQ(view.Text(ctl::FitMessage), c.message);
        EXPECT_FALSE(view.Enabled(ctl::DownloadName));
        EXPECT_FALSE(view.Enabled(ctl::DownloadFile)) << "formerly enabled, doing nothing";
        dialog->DownloadFile();
        EXPECT_TRUE(view.messages.empty());
        EXPECT_FALSE(BoxSawADownload());
    }
}

// Formerly the previous file's fit message stayed, and "Download File" with
// it, doing nothing when clicked.
TEST_F(DownloadFlow, AReadErrorIsShownAndClearsThePreviousFilesFit) {
    HexFile good(HexImageText(0x10000, 32));
    ReadFile(good);
    HexFile file(HexRecord(0, 0, {1, 2}) + ":0100000001FF\r\n");  // wrong checksum
    ReadFile(file);
    EXPECT_EQ(view.messages,
              std::vector<std::string>{"KxLoaderDlg/2518 - FEHLER: Checksumme stimmt nicht. Soll: FF  Ist: FE"});
    EXPECT_EQ(view.Text(ctl::HexFilePath), file.Path());
    EXPECT_EQ(view.Text(ctl::FitMessage), " ") << "no fit";
    for (int id : {ctl::DownloadFile, ctl::DownloadName, ctl::NameLabel, ctl::Autostart})
        EXPECT_FALSE(view.Enabled(id)) << id;
    EXPECT_EQ(dialog->State().image.downloadReady, 0);
}

TEST_F(DownloadFlow, ProgressShowsTheRangeReadSoFar) {
    std::vector<uint8_t> sixteen(16, 0x11);
    HexFile file(HexRecord(4, 0, {0x00, 0x01}) + HexRecord(0, 0x0000, sixteen) + HexRecord(0, 0x0010, sixteen) +
                 "X\r\n" + HexRecord(1, 0, {}));
    std::vector<std::string> atMessage;
    view.onMessage = [&](const std::string&) {
        atMessage = {view.Text(ctl::MinAddress), view.Text(ctl::MaxAddress), view.Text(ctl::Size)};
    };
    ReadFile(file);
    EXPECT_EQ(view.messages,
              std::vector<std::string>{"KxLoaderDlg/2546 - FEHLER: Anzahl Zeichen in Zeile stimmt nicht. AnzLineChar: 1"});
    EXPECT_EQ(atMessage, (std::vector<std::string>{"10000h", "1001fh", "32"}));
    EXPECT_EQ(view.Text(ctl::Size), "32") << "a failed read leaves the panel as the last progress showed it";
    EXPECT_FALSE(view.Enabled(ctl::DownloadFile));
}

TEST_F(DownloadFlow, ASuccessfulDownloadShowsTheNewProgram) {
    HexFile file(HexImageText(0x10000, 300));
    ReadFile(file);
    view.TypeText(ctl::DownloadName, "Blinker");
    Click(ctl::DownloadFile);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.Text(ctl::DownloadStatus), "Download ok... ");
    EXPECT_EQ(view.Text(ctl::ProgramName[0]), "Blinker");
    EXPECT_TRUE(view.Enabled(ctl::StartProgram[0]));

    const kxsim::ProgramSlot slot = box->Program(kxsim::kFlash1);
    ASSERT_TRUE(slot.present);
    EXPECT_EQ(slot.mode, 1) << "stored only";
    EXPECT_EQ(box->PeekRange(0x10000, 300), HexImageBytes(300));
    // The image stays ready: the same file can go again.
    EXPECT_EQ(dialog->State().image.downloadReady, 1);
    EXPECT_TRUE(view.Enabled(ctl::DownloadFile));
    EXPECT_TRUE(view.Enabled(ctl::Autostart));
}

// Formerly "Download ok... " and the box's old texts stayed on screen.
TEST_F(DownloadFlow, ACheckThatFailsAfterTheDownloadShowsNoOkAndNoBox) {
    HexFile file(HexImageText(0x10000, 8));
    ReadFile(file);
    box->AddFault(kxsim::BoxCommand::MemoryLayout, kxsim::Fault::Silence());
    Click(ctl::DownloadFile);
    const std::vector<std::string> shown = TakeMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("FEHLER bei GetKxMemoryLayout(): ", 0), 0u) << shown[0];
    EXPECT_TRUE(box->Program(kxsim::kFlash1).present) << "the download itself went through";
    EXPECT_EQ(view.Text(ctl::DownloadStatus), " ");
    EXPECT_EQ(view.Text(ctl::DeviceTypeText), "--- ");
    EXPECT_EQ(view.Text(ctl::SerialNumberText), "---");
    EXPECT_EQ(view.Text(ctl::FirmwareText), "---  ");
    EXPECT_FALSE(view.Enabled(ctl::DownloadFile));
    EXPECT_FALSE(view.Enabled(ctl::StartProgram[0]));
}

TEST_F(DownloadFlow, TheNameTravelsAsEightyBytes) {
    struct Case {
        std::string name;
        std::array<uint8_t, 80> field;
    };
    std::array<uint8_t, 80> full{};
    full.fill('x');
    std::array<uint8_t, 80> empty{};
    std::array<uint8_t, 80> shortName{};
    shortName[0] = 'A';
    shortName[1] = 'b';
    HexFile file(HexImageText(0x90000, 8));  // RAM
    ReadFile(file);
    for (const Case& c : {Case{std::string(80, 'x'), full}, Case{"", empty}, Case{"Ab", shortName}}) {
        view.TypeText(ctl::DownloadName, c.name);
        Click(ctl::DownloadFile);
        EXPECT_TRUE(view.messages.empty());
        EXPECT_EQ(box->Program(kxsim::kRam).name, c.field) << '"' << c.name << '"';
    }
}

// Formerly the refresh after a download enabled Autostart for any fitted
// image, where it was silently ignored.
TEST_F(DownloadFlow, AutostartIsOfferedForFlash1ImagesOnlyAlsoAfterARefresh) {
    HexFile flash1(HexImageText(0x10000, 8));
    ReadFile(flash1);
    Click(ctl::Autostart);
    Click(ctl::DownloadFile);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(box->Program(kxsim::kFlash1).mode, 2) << "store and start";

    // A Flash 2 file after it: the box is greyed but keeps its tick.
    HexFile flash2(HexImageText(0x50000, 8));
    ReadFile(flash2);
    EXPECT_FALSE(view.Enabled(ctl::Autostart));
    EXPECT_TRUE(view.Checked(ctl::Autostart));
    Click(ctl::DownloadFile);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(box->Program(kxsim::kFlash2).mode, 1) << "a greyed \"only Flash 1\" tick starts nothing";

    // The refresh after the download keeps it greyed, for RAM as well.
    EXPECT_FALSE(view.Enabled(ctl::Autostart));
    HexFile ram(HexImageText(0x90000, 8));
    ReadFile(ram);
    EXPECT_FALSE(view.Enabled(ctl::Autostart));
    Click(ctl::DownloadFile);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_FALSE(view.Enabled(ctl::Autostart));
    EXPECT_TRUE(view.Enabled(ctl::DownloadFile));
}

// Formerly the fit was not checked again: a Flash 1 image for 0x10000 went
// to a box whose Flash 1 starts elsewhere, without a word.
TEST_F(DownloadFlow, AnotherLayoutFitsTheImageAgainBeforeItCanGo) {
    HexFile file(HexImageText(0x10000, 16));
    ReadFile(file);
    ASSERT_EQ(view.Text(ctl::FitMessage), "Program for FLASH-1 Memory");

    kxsim::MemoryLayout moved = kxsim::DemoLayout();
    moved.flash1Start = 0x20000;
    box->SetLayout(moved);
    Click(ctl::Com1);  // another box, another layout
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(view.Text(ctl::FitMessage), "Wrong START address!   ");
    for (int id : {ctl::DownloadFile, ctl::DownloadName, ctl::Autostart}) EXPECT_FALSE(view.Enabled(id)) << id;
    dialog->DownloadFile();
    EXPECT_FALSE(BoxSawADownload());

    kxsim::MemoryLayout swapped = kxsim::DemoLayout();
    std::swap(swapped.flash1Start, swapped.flash2Start);
    std::swap(swapped.flash1End, swapped.flash2End);
    box->SetLayout(swapped);
    Click(ctl::Com1);
    EXPECT_EQ(view.Text(ctl::FitMessage), "Program for FLASH-2 Memory");
    EXPECT_FALSE(view.Enabled(ctl::Autostart));
    Click(ctl::DownloadFile);
    EXPECT_TRUE(view.messages.empty());
    EXPECT_TRUE(box->Program(kxsim::kFlash2).present);
    EXPECT_FALSE(box->Program(kxsim::kFlash1).present);

    Click(ctl::Com1);  // the same layout again: the fit stands
    EXPECT_EQ(view.Text(ctl::FitMessage), "Program for FLASH-2 Memory");
    EXPECT_TRUE(view.Enabled(ctl::DownloadFile));
}

TEST_F(DownloadFlow, AFailedDownloadLeavesWaitAndReportsOnce) {
    HexFile file(HexImageText(0x10000, 8));
    ReadFile(file);
    box->SetRunning(kxsim::kFlash2);  // the box refuses while a program runs
    Click(ctl::DownloadFile);
    EXPECT_EQ(view.messages, std::vector<std::string>{Report("DownloadKxProgram", KXLIB_INFO_PROGRAM_1_IS_RUNNING)});
    EXPECT_EQ(view.Text(ctl::DownloadStatus), "Wait... ");
    EXPECT_FALSE(box->Program(kxsim::kFlash1).present);
}

}  // namespace
}  // namespace loadertest
