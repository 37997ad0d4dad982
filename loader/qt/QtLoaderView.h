// The KxLoader dialog on Qt Widgets: one window with every control of the
// dialog template, driven by the controller through LoaderView.
//
// Texts cross this boundary as Windows-1252 bytes and become Unicode here.
// Static texts set by the controller are stored and painted by the event
// loop, so an operation that reports progress on every step does not repaint
// on every step; during a long operation the stored texts are painted at most
// once per paint interval.
#pragma once

#include "loader/LoaderView.h"
#include "loader/qt/DialogTemplate.h"
#include "loader/qt/DialogUnits.h"
#include "loader/qt/LoaderSettings.h"
#include "loader/qt/ModalDialogs.h"

#include <QDialog>
#include <QElapsedTimer>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class QButtonGroup;
class QCheckBox;
class DeviceListWidget;
class QLineEdit;
class QMimeData;
class QRadioButton;
class LoaderSettings;
class RecentFilesField;
class QScrollArea;

class QtLoaderView : public QDialog, public LoaderView {
public:
    // The dialog's controls are laid out in the dialog units of this font,
    // widened so that every text the dialog can show fits whole.
    // It remembers the last HEX files and its position in the user's settings
    // (LoaderSettings), or in the settings given.
    explicit QtLoaderView(const QFont& dialogFont, QWidget* parent = nullptr);
    QtLoaderView(const QFont& dialogFont, std::unique_ptr<LoaderSettings> settings, QWidget* parent = nullptr);
    QtLoaderView();
    ~QtLoaderView() override;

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
    void RememberHexFile(const std::string& path, bool readable) override;
    std::string PathAsText(const std::string& path) override;
    bool ExchangeData(bool save) override;
    // The work runs on a thread of its own; done follows through the event
    // loop, which keeps running meanwhile.
    void RunInBackground(std::function<void()> work, std::function<void()> done) override;
    void PostToWindow(std::function<void()> task) override;
    // True from RunInBackground until its done has run.
    bool Busy() const { return worker_.joinable(); }

    // Receives the id of every control event: a click on a button, radio
    // button or check box, and a selection the user made in the device list.
    using CommandHandler = std::function<void(int id)>;
    void SetCommandHandler(CommandHandler handler) { commandHandler_ = std::move(handler); }
    // Receives a file the user chose without the file dialog: one picked from
    // the last files, or one dropped on the window (as the file system spells it).
    using FileHandler = std::function<void(const std::string& path)>;
    void SetFileHandler(FileHandler handler) { fileHandler_ = std::move(handler); }
    // Receives the toolkit's cancel path: the window's close control and
    // Escape.  Without a handler they end the dialog as cancelled.
    void SetCancelHandler(std::function<void()> handler) { cancelHandler_ = std::move(handler); }
    // Replaces the modal dialogs (tests script them); the view keeps a
    // reference only.
    void SetModalDialogs(ModalDialogs* dialogs);
    // Ends the dialog: confirmed (Exit) or cancelled.
    void EndDialog(bool confirmed);

    // The widget of a control id, null for an unknown id.
    QWidget* Control(int id) const;
    uint32_t ListItemData(int index) const;
    const DialogUnits& Units() const { return units_; }
    // Longest time stored texts wait unpainted while an operation runs.
    void SetProgressPaintInterval(int milliseconds) { paintIntervalMs_ = milliseconds; }
    // Puts every stored text into its control (the event loop does this by
    // itself).
    void ApplyPendingTexts();

    void reject() override;
    // Ends the dialog, remembering where the window stood.
    void done(int result) override;
    // Opens the window at the dialog's size, or at the screen's room for it.
    void setVisible(bool visible) override;
    // The scrolling area that holds the dialog's controls.
    QScrollArea* ScrollArea() const { return scroll_; }

protected:
    // Enter never ends the dialog (see the .cpp).
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Slot {
        int id = 0;
        ControlKind kind = ControlKind::Text;
        QWidget* widget = nullptr;
        std::string text;      // Windows-1252; what ExchangeData reads for an edit
        bool pending = false;  // text not yet put into the widget
    };
    static constexpr int kFirstId = 1000;
    static constexpr int kLastId = 1191;

    void CreateCanvas();
    void CreateControls();
    QMargins FrameMargins();
    void FitToScreen();
    std::optional<QString> AcceptableDrop(const QMimeData* data) const;
    Slot* Find(int id);
    const Slot* Find(int id) const;
    static QString ShownText(const Slot& control);
    void SetEditText(Slot& control, std::string_view text);
    void StoreText(Slot& control, std::string_view text);
    void PaintIfBusyTooLong();
    void Dispatch(int id);
    void CheckRadioIndex(int index);
    QLineEdit* Edit(const Slot& control) const;

    DialogUnits units_;
    std::unique_ptr<LoaderSettings> settings_;
    QWidget* canvas_ = nullptr;
    RecentFilesField* pathField_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    std::vector<Slot> controls_;
    std::array<int, kLastId - kFirstId + 1> indexOfId_{};
    DeviceListWidget* list_ = nullptr;
    bool listLinesChanged_ = false;  // lines added or removed since the last RedrawNow
    QButtonGroup* radios_ = nullptr;
    std::array<QRadioButton*, 6> radioButtons_{};
    int checkedRadio_ = -1;
    QCheckBox* autostart_ = nullptr;
    bool autostartChecked_ = false;
    std::array<Slot*, 7> boundSlots_{};  // the bound edits in the order of the exchange
    bool limitsSet_ = false;
    CommandHandler commandHandler_;
    FileHandler fileHandler_;
    std::function<void()> cancelHandler_;
    std::unique_ptr<ToolkitDialogs> toolkitDialogs_;
    ModalDialogs* dialogs_ = nullptr;

    std::thread worker_;

    std::vector<Slot*> pendingTexts_;
    bool applyQueued_ = false;
    QElapsedTimer unpaintedSince_;
    int paintIntervalMs_ = 100;
    unsigned storesSinceClockCheck_ = 0;
};
