/*
 * Keeps every control in a map keyed by id, seeded by the constructor with the template captions,
 * and records each LoaderView operation there or in the public logs (messages, questions, progress
 * reports, file dialog calls). The device list stays sorted without regard to case, and the
 * selection follows its line when a line is inserted above it. Modal operations take their answers
 * from scripted queues. Background work runs at once or is held for FinishWork. Tasks posted from
 * other threads wait in a queue until RunPostedTasks runs them.
 */
#include "loader/RecordingView.h"

#include <algorithm>
#include <cctype>

#include "loader/ControlIds.h"
#include "loader/LoaderPanels.h"

namespace {

struct Caption {
    int id;
    const char* text;
};

// The template texts of the controls that have one.
constexpr Caption kCaptions[] = {
    {ctl::Offline, "OFFLINE"}, {ctl::Com1, "Seriell COM1"}, {ctl::Com2, "Seriell COM2"},
    {ctl::Com3, "Seriell COM3"}, {ctl::Com4, "Seriell COM4"}, {ctl::Usb, "USB"}, {ctl::ScanUsb, "Scan USB"},
    {ctl::DeviceTypeText, "---"}, {ctl::SerialNumberText, "---"}, {ctl::FirmwareText, "---"},
    {ctl::MemoryValuesGroup, "Memory Values"}, {ctl::HeadFlash1, "Prog1 (Flash)"},
    {ctl::HeadFlash2, "Prog2 (Flash)"}, {ctl::HeadRam, "Prog3 (RAM)"}, {ctl::HeadIntRam1, "int. RAM1"},
    {ctl::HeadIntRam2, "int. RAM2"}, {ctl::RowStart, "Start:"}, {ctl::RowEnd, "End:"},
    {ctl::ReadWriteGroup, "Read / Write Memory"}, {ctl::ReadAddressLabel, "Adresse (hex):"}, {ctl::Read, "Read"},
    {ctl::ReadRowAddress, "0x12345"}, {ctl::WriteAddressLabel, "Adresse (hex):"}, {ctl::WriteDataLabel, "Daten:"},
    {ctl::Write, "Write"}, {ctl::DownloadGroup, "Download Program"}, {ctl::ReadHexFile, "Read *.hex File"},
    {ctl::NameLabel, "Name:"}, {ctl::DownloadFile, "Download File"}, {ctl::Autostart, "Autostart (only Flash 1)"},
    {ctl::MinAddressLabel, "min Address (Start):"}, {ctl::MaxAddressLabel, "max Address:"},
    {ctl::SizeLabel, "Size (Bytes):"}, {ctl::FitMessage, "Message"}, {ctl::MemoryBlocksGroup, "Memory Blocks"},
    {ctl::Flash1Label, "Flash 1:"}, {ctl::Flash2Label, "Flash 2:"}, {ctl::RamLabel, "Ram:"},
    {ctl::StartProgram[0], "Prg F1 Start"}, {ctl::StartProgram[1], "Prg F2 Start"},
    {ctl::StartProgram[2], "Prg Ram Start"}, {ctl::Stop, "STOP"}, {ctl::VersionLine, "Kx-Loader Version:"},
    {ctl::Exit, "Exit"},
};

// The list box sorts without regard to case.
bool SortsBefore(const std::string& a, const std::string& b) {
    // Compares character by character after tolower, so "abc" sorts before "ABD" and a prefix such
    // as "ab" sorts before "abc".
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

// Seeding every id of the dialog here means Mutable finds them and reports only ids outside these
// panels as unknown; the ten byte columns and values then get the template text "55".
RecordingView::RecordingView() {
    for (int id : panels::All) controls_[id] = Control{};
    for (int id : panels::DownloadProgress) controls_[id] = Control{};
    for (const Caption& caption : kCaptions) controls_[caption.id].text = caption.text;
    for (int index = 0; index < 10; ++index) {
        controls_[ctl::ByteColumnLabel[index]].text = "55";
        controls_[ctl::ByteValue[index]].text = "55";
    }
}

// An id not seeded by the constructor is logged once in unknownIds_ and then created with
// defaults, so later uses of the same id find it and are not logged again.
RecordingView::Control& RecordingView::Mutable(int id) {
    auto found = controls_.find(id);
    if (found != controls_.end()) return found->second;
    unknownIds_.push_back(id);
    return controls_[id];
}

const RecordingView::Control& RecordingView::At(int id) const {
    // Returned for ids the view never saw: At does not insert, so reading a control never adds it
    // to the map or to unknownIds_.
    static const Control kNone{false, false, false, ""};
    auto found = controls_.find(id);
    return found != controls_.end() ? found->second : kNone;
}

// The four fields that keep the 80-character rule.
bool RecordingView::IsLimited(int id) const {
    return id == ctl::ProgramName[0] || id == ctl::ProgramName[1] || id == ctl::ProgramName[2] ||
           id == ctl::DownloadName;
}

void RecordingView::ShowControl(int id, bool visible) { Mutable(id).visible = visible; }
void RecordingView::EnableControl(int id, bool enabled) { Mutable(id).enabled = enabled; }
void RecordingView::SetControlText(int id, const std::string& text) { Mutable(id).text = text; }

int RecordingView::ListAddString(const std::string& text) {
    // upper_bound puts a new line behind any lines that compare equal to it, and the returned
    // index is that sorted position.
    auto position = std::upper_bound(list_.begin(), list_.end(), text,
                                     [](const std::string& t, const ListLine& line) { return SortsBefore(t, line.text); });
    const int index = static_cast<int>(position - list_.begin());
    list_.insert(position, ListLine{text, 0});
    if (curSel_ >= index) ++curSel_;
    return index;
}

void RecordingView::ListResetContent() {
    list_.clear();
    curSel_ = -1;
}

void RecordingView::ListSetCurSel(int index) {
    // An index outside the list clears the selection, the same as -1.
    curSel_ = index >= 0 && index < static_cast<int>(list_.size()) ? index : -1;
}

int RecordingView::ListGetCurSel() { return curSel_; }

void RecordingView::ListSetItemData(int index, uint32_t data) {
    if (index >= 0 && index < static_cast<int>(list_.size())) list_[static_cast<size_t>(index)].data = data;
}

void RecordingView::ShowMessage(const std::string& text) {
    messages.push_back(text);
    if (onMessage) onMessage(text);
}

// onQuestion runs while the question counts as open, so a hook may call WithdrawQuestion. The
// result is then No, and no answer is taken from yesNoAnswers.
bool RecordingView::AskYesNo(const std::string& text) {
    questions.push_back(text);
    questionOpen_ = true;
    questionWithdrawn_ = false;
    if (onQuestion) onQuestion(text);
    questionOpen_ = false;
    if (questionWithdrawn_ || yesNoAnswers.empty()) return false;
    const bool yes = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return yes;
}

void RecordingView::WithdrawQuestion() {
    // Counts a withdrawal at most once per question, and only while AskYesNo is running.
    if (!questionOpen_ || questionWithdrawn_) return;
    questionWithdrawn_ = true;
    ++withdrawnQuestions;
}

void RecordingView::SetProgress(int id, uint32_t done, uint32_t total) {
    // The report copies the bar's text as it is now, so a later SetControlText does not change
    // earlier reports.
    Control& bar = Mutable(id);
    bar.done = done;
    bar.total = total;
    progressReports.push_back({done, total, bar.text});
    // A copy, so a hook that clears or replaces itself is not destroyed while it runs.
    if (auto hook = onProgress) hook(progressReports.back());
}

void RecordingView::RedrawNow() {
    ++redrawCount;
    if (onRedraw) onRedraw();
}

std::optional<std::string> RecordingView::ChooseOpenFile(const std::string& title,
                                                         const std::string& filterDescription,
                                                         const std::string& filterPattern) {
    fileDialogCalls.push_back({title, filterDescription, filterPattern});
    // The hook runs before the answer is taken, so it may still push an answer; a queued nullopt
    // also comes back as a cancel.
    if (onChooseOpenFile) onChooseOpenFile();
    if (fileAnswers.empty()) return std::nullopt;
    std::optional<std::string> answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

bool RecordingView::ExchangeData(bool save) {
    // Without attached fields the exchange fails in both directions.
    if (fields_ == nullptr) return false;
    LoaderFields& f = *fields_;
    if (!save) {
        // A connectionChoice of -1, or any value outside 0..5, leaves all six radio buttons
        // unchecked.
        for (int index = 0; index < 6; ++index) {
            Mutable(panels::ConnectionRadios[index]).checked = index == f.connectionChoice;
        }
        for (int index = 0; index < 3; ++index) Mutable(ctl::ProgramName[index]).text = f.programName[index];
        Mutable(ctl::DownloadName).text = f.downloadName;
        Mutable(ctl::ReadAddress).text = f.readAddressText;
        Mutable(ctl::WriteAddress).text = f.writeAddressText;
        Mutable(ctl::WriteData).text = f.writeDataText;
        Mutable(ctl::Autostart).checked = f.autostart != 0;
        // From the first load on, TypeText cuts limited fields to 80 characters.
        limitsSet_ = true;
        return true;
    }
    // All four limited fields are checked before anything is copied, so a field that is too long
    // leaves every bound field as it was.
    for (int id : {ctl::ProgramName[0], ctl::ProgramName[1], ctl::ProgramName[2], ctl::DownloadName}) {
        if (Text(id).size() > kFieldLimit) {
            ShowMessage(kTooLongMessage);
            return false;
        }
    }
    f.connectionChoice = CheckedRadio();
    for (int index = 0; index < 3; ++index) f.programName[index] = Text(ctl::ProgramName[index]);
    f.downloadName = Text(ctl::DownloadName);
    f.readAddressText = Text(ctl::ReadAddress);
    f.writeAddressText = Text(ctl::WriteAddress);
    f.writeDataText = Text(ctl::WriteData);
    f.autostart = Checked(ctl::Autostart) ? 1 : 0;
    return true;
}

void RecordingView::RunInBackground(std::function<void()> work, std::function<void()> done) {
    // Work and done are kept as one callable so that done always runs right after work.
    heldWork_ = [work = std::move(work), done = std::move(done)] {
        work();
        done();
    };
    if (!holdWork) FinishWork();
}

void RecordingView::PostToWindow(std::function<void()> task) {
    // windowThread_ is the thread that constructed the view; a task posted from it runs inside
    // this call.
    if (std::this_thread::get_id() == windowThread_) {
        task();
        return;
    }
    const std::lock_guard<std::mutex> hold(postedMutex_);
    posted_.push_back(std::move(task));
    postedArrived_.notify_all();
}

bool RecordingView::RunPostedTasks(std::chrono::milliseconds wait) {
    std::vector<std::function<void()>> tasks;
    {
        std::unique_lock<std::mutex> hold(postedMutex_);
        // Waits only while the queue is empty, up to `wait`, then takes all queued tasks at once.
        postedArrived_.wait_for(hold, wait, [this] { return !posted_.empty(); });
        tasks.swap(posted_);
    }
    // The tasks run outside the lock, so a task may post again without blocking; what it posts
    // waits for the next call.
    for (const auto& task : tasks) task();
    return !tasks.empty();
}

bool RecordingView::FinishWork() {
    if (!heldWork_) return false;
    // heldWork_ is cleared before the work runs, so a RunInBackground made from inside the work or
    // its done is held anew rather than lost.
    const std::function<void()> run = std::move(heldWork_);
    heldWork_ = nullptr;
    run();
    return true;
}

int RecordingView::CheckedRadio() const {
    // The first checked button in group order gives the index.
    for (int index = 0; index < 6; ++index) {
        if (Checked(panels::ConnectionRadios[index])) return index;
    }
    return -1;
}

std::vector<std::string> RecordingView::ListTexts() const {
    std::vector<std::string> texts;
    for (const ListLine& line : list_) texts.push_back(line.text);
    return texts;
}

void RecordingView::CheckRadio(int id) {
    // An id outside the group unchecks all six buttons.
    for (int radio : panels::ConnectionRadios) Mutable(radio).checked = radio == id;
}

void RecordingView::SetChecked(int id, bool checked) { Mutable(id).checked = checked; }

// The path and the stored programs' names take no typing.
bool RecordingView::IsReadOnly(int id) const {
    return id == ctl::ProgramName[0] || id == ctl::ProgramName[1] || id == ctl::ProgramName[2] ||
           id == ctl::HexFilePath;
}

void RecordingView::TypeText(int id, const std::string& text) {
    if (IsReadOnly(id)) return;
    // For example, 100 characters typed into DownloadName keep only the first 80 once limits are
    // set; ForceText skips this cut.
    Mutable(id).text = limitsSet_ && IsLimited(id) ? text.substr(0, kFieldLimit) : text;
}

void RecordingView::ForceText(int id, const std::string& text) { Mutable(id).text = text; }

void RecordingView::SelectLine(int index) { ListSetCurSel(index); }
