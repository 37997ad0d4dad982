// The view as the controller drives it: every operation goes on to the real
// view, but while work runs in the background the controls that would start
// more work are held disabled.  Whatever the controller enables or disables
// meanwhile is remembered and shown when the lock ends, so the controller
// never has to know which controls were locked.  It also tells whether a
// modal box is open.
#pragma once

#include <map>
#include <span>

#include "loader/LoaderView.h"

class ControlLockView : public LoaderView {
public:
    explicit ControlLockView(LoaderView& screen) : screen_(screen) {}

    // Holds these controls disabled until Unlock.
    void Lock(std::span<const int> ids);
    // Shows each locked control as the controller last asked for it.
    void Unlock();
    bool Locked() const { return !locked_.empty(); }

    void ShowControl(int id, bool visible) override { screen_.ShowControl(id, visible); }
    void EnableControl(int id, bool enabled) override;
    void SetControlText(int id, const std::string& text) override { screen_.SetControlText(id, text); }
    int ListAddString(const std::string& text) override { return screen_.ListAddString(text); }
    void ListResetContent() override { screen_.ListResetContent(); }
    void ListSetCurSel(int index) override { screen_.ListSetCurSel(index); }
    int ListGetCurSel() override { return screen_.ListGetCurSel(); }
    void ListSetItemData(int index, uint32_t data) override { screen_.ListSetItemData(index, data); }
    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    void WithdrawQuestion() override { screen_.WithdrawQuestion(); }
    void SetProgress(int id, uint32_t done, uint32_t total) override { screen_.SetProgress(id, done, total); }
    void RedrawNow() override { screen_.RedrawNow(); }
    std::optional<std::string> ChooseOpenFile(const std::string& title, const std::string& filterDescription,
                                              const std::string& filterPattern) override;
    // True while a modal box or dialog is open: the window's event loop runs
    // inside it, and an operation that showed it has not ended yet.
    bool InModal() const { return modalDepth_ > 0; }
    void RememberHexFile(const std::string& path, bool readable) override { screen_.RememberHexFile(path, readable); }
    std::string PathAsText(const std::string& path) override { return screen_.PathAsText(path); }
    bool ExchangeData(bool save) override { return screen_.ExchangeData(save); }
    void RunInBackground(std::function<void()> work, std::function<void()> done) override {
        screen_.RunInBackground(std::move(work), std::move(done));
    }
    void PostToWindow(std::function<void()> task) override { screen_.PostToWindow(std::move(task)); }

private:
    LoaderView& screen_;
    std::map<int, bool> wanted_;  // the controller's last word on each control
    std::span<const int> locked_;
    int modalDepth_ = 0;
};
