// A view without a window: it records what the controller does to each
// control (visible, enabled, text, checked), the device list's sorted lines
// with their item data and selection, and the messages shown, and answers the
// open-file dialog from a script.  It behaves like the dialog's toolkit where
// the controller relies on it: a hidden control keeps its state, the list
// stays sorted, the bound fields are exchanged all at once and the 80-character
// rule is kept.  For tests, and for any other headless use of the controller.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "loader/LoaderView.h"

class RecordingView : public LoaderView {
public:
    struct Control {
        bool visible = true;
        bool enabled = true;
        bool checked = false;  // radio buttons and the check box
        std::string text;      // the template caption until the controller sets one
        uint32_t done = 0;     // a progress bar's position
        uint32_t total = 0;
    };
    struct ProgressReport {
        uint32_t done;
        uint32_t total;
        std::string text;  // the bar's text at the time
    };
    struct ListLine {
        std::string text;
        uint32_t data = 0;
    };
    struct FileDialogCall {
        std::string title;
        std::string filterDescription;
        std::string filterPattern;
    };

    static constexpr size_t kFieldLimit = 80;
    static constexpr const char* kTooLongMessage = "Geben Sie bitte nicht mehr als 80 Zeichen ein.";

    RecordingView();

    // LoaderView.
    void ShowControl(int id, bool visible) override;
    void EnableControl(int id, bool enabled) override;
    void SetControlText(int id, const std::string& text) override;
    int ListAddString(const std::string& text) override;
    void ListResetContent() override;
    void ListSetCurSel(int index) override;
    int ListGetCurSel() override;
    void ListSetItemData(int index, uint32_t data) override;
    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    void WithdrawQuestion() override;
    void SetProgress(int id, uint32_t done, uint32_t total) override;
    void RedrawNow() override;
    std::optional<std::string> ChooseOpenFile(const std::string& title, const std::string& filterDescription,
                                              const std::string& filterPattern) override;
    bool ExchangeData(bool save) override;
    void RememberHexFile(const std::string& path, bool readable) override { rememberedFiles.emplace_back(path, readable); }
    // Background work runs at once, unless holdWork is set: then it waits
    // for FinishWork, so a test can act while it "runs".
    void RunInBackground(std::function<void()> work, std::function<void()> done) override;
    // A task posted on the thread that made the view runs at once; one posted
    // from another thread waits for RunPostedTasks, as it would wait for the
    // window's event loop.
    void PostToWindow(std::function<void()> task) override;
    // Runs the tasks posted from other threads, waiting up to `wait` for the
    // first; false when none came.
    bool RunPostedTasks(std::chrono::milliseconds wait);

    // What the controls show.
    const Control& At(int id) const;
    const std::string& Text(int id) const { return At(id).text; }
    bool Enabled(int id) const { return At(id).enabled; }
    bool Visible(int id) const { return At(id).visible; }
    bool Checked(int id) const { return At(id).checked; }
    // Index 0..5 of the checked connection radio button, -1 when none.
    int CheckedRadio() const;
    const std::vector<ListLine>& ListLines() const { return list_; }
    std::vector<std::string> ListTexts() const;
    // Ids the controller used that the dialog does not have.
    const std::vector<int>& UnknownIds() const { return unknownIds_; }

    // What the user does; the toolkit's own effect only, no controller event.
    void CheckRadio(int id);             // checks it and unchecks the rest of the group
    void SetChecked(int id, bool checked);
    // Limited to 80 where a field is; nothing in a read-only field (the path,
    // the stored programs' names).
    void TypeText(int id, const std::string& text);
    void ForceText(int id, const std::string& text);  // bypasses the limit
    void SelectLine(int index);

    // Messages shown, in order; cleared by the test when it likes.
    std::vector<std::string> messages;
    std::function<void(const std::string&)> onMessage;
    // Questions asked, in order; answered from yesNoAnswers, No when none is
    // left.  onQuestion runs before the answer is taken; a question withdrawn
    // meanwhile takes no answer and is counted in withdrawnQuestions.
    std::vector<std::string> questions;
    int withdrawnQuestions = 0;
    std::deque<bool> yesNoAnswers;
    std::function<void(const std::string&)> onQuestion;
    // Every position a progress bar was given, in order.
    std::vector<ProgressReport> progressReports;
    std::function<void(const ProgressReport&)> onProgress;
    // Answers for ChooseOpenFile, taken in order; a cancel when none is left.
    std::deque<std::optional<std::string>> fileAnswers;
    std::vector<FileDialogCall> fileDialogCalls;
    std::function<void()> onChooseOpenFile;  // runs before the answer is given
    // The HEX files the controller asked to remember (readable) or forget.
    std::vector<std::pair<std::string, bool>> rememberedFiles;
    int redrawCount = 0;
    std::function<void()> onRedraw;
    bool holdWork = false;
    bool WorkHeld() const { return static_cast<bool>(heldWork_); }
    // Runs the held work and then its done; false when none is held.
    bool FinishWork();

private:
    Control& Mutable(int id);
    bool IsLimited(int id) const;
    bool IsReadOnly(int id) const;

    std::map<int, Control> controls_;
    std::vector<ListLine> list_;
    int curSel_ = -1;
    bool limitsSet_ = false;
    std::vector<int> unknownIds_;
    std::function<void()> heldWork_;
    std::thread::id windowThread_ = std::this_thread::get_id();
    std::mutex postedMutex_;
    std::condition_variable postedArrived_;
    std::vector<std::function<void()>> posted_;
    bool questionOpen_ = false;
    bool questionWithdrawn_ = false;
};
