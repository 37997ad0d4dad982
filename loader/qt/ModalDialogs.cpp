/*
 * Builds Qt message boxes and open-file dialogs, and ToolkitDialogs runs them modally with exec.
 * The free builders only configure a dialog. AskYesNo records the running question box in
 * openQuestion_, so WithdrawQuestion can end it while its nested event loop runs. FileDialogFilter
 * turns a description and a ';'-separated pattern list into the filter text that
 * BuildOpenFileDialog expects.
 */
#include "loader/qt/ModalDialogs.h"

#include "loader/qt/DialogTemplate.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

constexpr const char* kAllFilesFilter = "All files (*)";

// File names on this system keep their letter case: "*.hex" becomes
// "*.[hH][eE][xX]", which also finds PROG.HEX.
QString AnyLetterCase(const QString& pattern) {
    QString any;
    for (const QChar c : pattern) {
        // Characters without case, such as '*', '.' and digits, pass through. Each letter becomes
        // a bracket class, so "*.hex" becomes "*.[hH][eE][xX]".
        if (c.toLower() == c.toUpper()) {
            any += c;
        } else {
            any += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        }
    }
    return any;
}

std::unique_ptr<QMessageBox> BuildBox(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, QString::fromLatin1(kDialogTitle), QString(),
                                             buttons, parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    return box;
}

}  // namespace

std::unique_ptr<QMessageBox> BuildMessageBox(QWidget* parent, const QString& text) {
    return BuildBox(parent, text, QMessageBox::Ok);
}

std::unique_ptr<QMessageBox> BuildQuestionBox(QWidget* parent, const QString& text) {
    auto box = BuildBox(parent, text, QMessageBox::Yes | QMessageBox::No);
    box->setDefaultButton(QMessageBox::No);
    // Escape and the window's close control also give No. Every way out except clicking Yes makes
    // AskYesNo return false.
    box->setEscapeButton(QMessageBox::No);
    return box;
}

std::unique_ptr<QFileDialog> BuildOpenFileDialog(QWidget* parent, const QString& title, const QString& filter,
                                                 bool nativeDialog) {
    auto dialog = std::make_unique<QFileDialog>(parent, title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(filter);
    dialog->setOption(QFileDialog::HideNameFilterDetails, true);
    dialog->setOption(QFileDialog::DontUseNativeDialog, !nativeDialog);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    return dialog;
}

QString FileDialogFilter(const QString& description, const QString& pattern) {
    QStringList patterns;
    // "*.hex; *.ihx;" splits into "*.hex" and " *.ihx"; the trailing empty part is skipped and
    // trim removes the space. With description D the result is "D (*.[hH][eE][xX]
    // *.[iI][hH][xX]);;All files (*)".
    for (const QString& one : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        patterns << AnyLetterCase(one.trimmed());
    }
    return description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QStringLiteral(");;") +
           QString::fromLatin1(kAllFilesFilter);
}

void ToolkitDialogs::ShowMessage(QWidget* parent, const QString& text) { BuildMessageBox(parent, text)->exec(); }

bool ToolkitDialogs::AskYesNo(QWidget* parent, const QString& text) {
    const auto box = BuildQuestionBox(parent, text);
    openQuestion_ = box.get();
    const int answer = box->exec();
    // Cleared once exec returns, so a WithdrawQuestion after the answer finds nothing to close.
    openQuestion_ = nullptr;
    return answer == QMessageBox::Yes;
}

void ToolkitDialogs::WithdrawQuestion() {
    // done(No) ends the running exec with No, so the waiting AskYesNo returns false.
    if (openQuestion_) openQuestion_->done(QMessageBox::No);
}

std::optional<QString> ToolkitDialogs::ChooseOpenFile(QWidget* parent, const QString& title, const QString& filter,
                                                      const QString& folder) {
    auto dialog = BuildOpenFileDialog(parent, title, filter, nativeFileDialog_);
    // An empty folder leaves the dialog in its own starting directory.
    if (!folder.isEmpty()) dialog->setDirectory(folder);
    if (dialog->exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    // An accepted dialog with no selection still counts as cancelled. Otherwise only the first
    // selected path is returned.
    if (files.isEmpty()) return std::nullopt;
    return files.first();
}
