// The modal dialogs of the view: message boxes and the open-file dialog.
// The view reaches them only through ModalDialogs, so tests can answer them
// without a nested event loop.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

class ModalDialogs {
public:
    virtual ~ModalDialogs() = default;
    // Returns when the user has confirmed the message.
    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool AskYesNo(QWidget* parent, const QString& text) = 0;
    // Closes the open question as unanswered: AskYesNo returns false.  Dialogs
    // that never keep a question open while the event loop runs need nothing.
    virtual void WithdrawQuestion() {}
    // The chosen file's full path, or nothing when the user cancelled.  The
    // dialog opens in folder (the last file's; empty: where the toolkit likes).
    virtual std::optional<QString> ChooseOpenFile(QWidget* parent, const QString& title, const QString& filter,
                                                  const QString& folder) = 0;
};

// The toolkit's own dialogs, run modally.
class ToolkitDialogs : public ModalDialogs {
public:
    explicit ToolkitDialogs(bool nativeFileDialog = true) : nativeFileDialog_(nativeFileDialog) {}
    void ShowMessage(QWidget* parent, const QString& text) override;
    bool AskYesNo(QWidget* parent, const QString& text) override;
    void WithdrawQuestion() override;
    std::optional<QString> ChooseOpenFile(QWidget* parent, const QString& title, const QString& filter,
                                          const QString& folder) override;

private:
    bool nativeFileDialog_;
    QPointer<QMessageBox> openQuestion_;
};

// A message box with the application's caption, one OK button and no icon;
// its text is shown as plain text, never as markup.
std::unique_ptr<QMessageBox> BuildMessageBox(QWidget* parent, const QString& text);
// The same with Yes and No, No the default: a stray Enter changes nothing.
std::unique_ptr<QMessageBox> BuildQuestionBox(QWidget* parent, const QString& text);

// An open-file dialog offering the filters given (FileDialogFilter), their
// patterns hidden behind their descriptions.  It does not insist that the
// file exists: a typed name of a missing file comes back as a path.
std::unique_ptr<QFileDialog> BuildOpenFileDialog(QWidget* parent, const QString& title, const QString& filter,
                                                 bool nativeDialog);

// The toolkit's filter text for a description and a pattern list ("*.hex" or
// "*.hex;*.ihx"), the patterns matching in any letter case, followed by a
// filter for all files.
QString FileDialogFilter(const QString& description, const QString& pattern);
