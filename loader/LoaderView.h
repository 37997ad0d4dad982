// The view contract of the KxLoader dialog: every control access of the
// controller goes through these operations, a control named by its id
// (ControlIds.h).  Texts are Windows-1252 bytes; a view converts them at its
// own boundary.  Modal operations (ShowMessage, ChooseOpenFile) return only
// when the user has answered.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The bound fields of the dialog; they live in the controller and are copied
// from and to the controls by ExchangeData, all at once.
struct LoaderFields {
    int32_t connectionChoice = -1;  // index 0..5 of the checked radio button, -1 none
    std::string programName[3];     // 1156, 1157, 1158; at most 80 characters
    std::string downloadName;       // 1159; at most 80 characters
    std::string readAddressText;    // 1140
    std::string writeAddressText;   // 1143
    std::string writeDataText;      // 1141
    int32_t autostart = 0;          // check box 1154
};

class LoaderView {
public:
    virtual ~LoaderView() = default;

    // The controller attaches its bound fields once, before any ExchangeData.
    void AttachFields(LoaderFields* fields) { fields_ = fields; }

    // Shows or hides a control; a hidden control keeps its contents and state.
    virtual void ShowControl(int id, bool visible) = 0;
    // A disabled control is shown greyed and produces no events.
    virtual void EnableControl(int id, bool enabled) = 0;
    virtual void SetControlText(int id, const std::string& text) = 0;

    // The device list keeps its lines sorted by text: the result is the new
    // line's sorted position, negative on failure.
    virtual int ListAddString(const std::string& text) = 0;
    virtual void ListResetContent() = 0;
    virtual void ListSetCurSel(int index) = 0;  // -1 clears the selection
    virtual int ListGetCurSel() = 0;            // -1 when none
    virtual void ListSetItemData(int index, uint32_t data) = 0;

    // Modal message box: caption "KxLoader", one OK button, no icon.
    virtual void ShowMessage(const std::string& text) = 0;
    // Modal question: caption "KxLoader", Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // Closes the question that AskYesNo has open, as if nobody had answered:
    // AskYesNo then returns false.  For a question that has become void while
    // it was open (the download it asked about has ended).  Nothing when no
    // question is open.
    virtual void WithdrawQuestion() = 0;
    // A progress bar's position: done of total (total 0: empty).  Its text
    // is set with SetControlText.
    virtual void SetProgress(int id, uint32_t done, uint32_t total) = 0;
    // Repaints the dialog before returning.
    virtual void RedrawNow() = 0;
    // Modal open-file dialog offering the filter given (patterns separated by
    // ';', matched in any letter case) and, second, all files; nothing when
    // the user cancels.  A typed name of a missing file still comes back.
    virtual std::optional<std::string> ChooseOpenFile(const std::string& title,
                                                      const std::string& filterDescription,
                                                      const std::string& filterPattern) = 0;
    // A HEX file the user read (readable) or one that could not be opened or
    // read.  A view may offer the one again and forget the other.  This base
    // does nothing.
    virtual void RememberHexFile(const std::string& /*path*/, bool /*readable*/) {}
    // A path as the file system spells it, as a text for the dialog
    // (Windows-1252).  This base keeps its bytes.
    virtual std::string PathAsText(const std::string& path) { return path; }
    // Copies all bound fields from the controls (save) or into them; false
    // only when saving failed the 80-character rule.
    virtual bool ExchangeData(bool save) = 0;

    // Long work: `work` runs away from the window's thread, so the window
    // keeps painting and answering; it may call the library but never the
    // view or the controller.  `done` then runs on the window's thread.  One
    // piece of work at a time.  This base runs both at once, in order, which
    // is what a view without an event loop needs.
    virtual void RunInBackground(std::function<void()> work, std::function<void()> done) {
        work();
        done();
    }
    // Runs task on the window's thread; work uses it to hand over progress.
    // This base runs it at once.
    virtual void PostToWindow(std::function<void()> task) { task(); }

protected:
    LoaderFields* fields_ = nullptr;
};
