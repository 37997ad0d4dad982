/*
 * Filters enable requests through a lock. EnableControl records every request in wanted_ and
 * forwards it only for ids outside the lock, and Unlock replays those records. Lock keeps only a
 * span, so the caller's id array must outlive the lock. Modal calls raise a depth counter through
 * a scoped guard, so InModal holds while the box runs and drops again even if the call throws.
 */
#include "loader/ControlLockView.h"

#include <algorithm>

void ControlLockView::EnableControl(int id, bool enabled) {
    wanted_[id] = enabled;
    if (std::find(locked_.begin(), locked_.end(), id) != locked_.end()) return;
    screen_.EnableControl(id, enabled);
}

void ControlLockView::Lock(std::span<const int> ids) {
    locked_ = ids;
    for (int id : locked_) screen_.EnableControl(id, false);
}

void ControlLockView::Unlock() {
    // Copied before clearing, so the loop still has the ids once Locked() reports false.
    const std::span<const int> ids = locked_;
    locked_ = {};
    // A control the controller never touched shows as the template made it: enabled.
    for (int id : ids) {
        const auto wanted = wanted_.find(id);
        screen_.EnableControl(id, wanted == wanted_.end() || wanted->second);
    }
}

namespace {

// Counts a modal call for as long as it runs.
class ModalCall {
public:
    explicit ModalCall(int& depth) : depth_(depth) { ++depth_; }
    ~ModalCall() { --depth_; }
    ModalCall(const ModalCall&) = delete;
    ModalCall& operator=(const ModalCall&) = delete;

private:
    int& depth_;
};

}  // namespace

void ControlLockView::ShowMessage(const std::string& text) {
    // Nested boxes stack: a message shown while a file dialog is open makes the depth 2.
    const ModalCall modal(modalDepth_);
    screen_.ShowMessage(text);
}

bool ControlLockView::AskYesNo(const std::string& text) {
    const ModalCall modal(modalDepth_);
    return screen_.AskYesNo(text);
}

std::optional<std::string> ControlLockView::ChooseOpenFile(const std::string& title,
                                                           const std::string& filterDescription,
                                                           const std::string& filterPattern) {
    const ModalCall modal(modalDepth_);
    return screen_.ChooseOpenFile(title, filterDescription, filterPattern);
}
