#include "loader/qt/ModalDialogs.h"

#include "loader/qt/DialogTemplate.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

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
    box->setEscapeButton(QMessageBox::No);
    return box;
}

std::unique_ptr<QFileDialog> BuildOpenFileDialog(QWidget* parent, const QString& title, const QString& filter,
                                                 bool nativeDialog) {
    auto dialog = std::make_unique<QFileDialog>(parent, title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(filter);
    dialog->setOption(QFileDialog::DontUseNativeDialog, !nativeDialog);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    return dialog;
}

QString FileDialogFilter(const QString& description, const QString& pattern) {
    QString patterns = pattern;
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    return description + QStringLiteral(" (") + patterns.trimmed() + QLatin1Char(')');
}

void ToolkitDialogs::ShowMessage(QWidget* parent, const QString& text) { BuildMessageBox(parent, text)->exec(); }

bool ToolkitDialogs::AskYesNo(QWidget* parent, const QString& text) {
    return BuildQuestionBox(parent, text)->exec() == QMessageBox::Yes;
}

std::optional<QString> ToolkitDialogs::ChooseOpenFile(QWidget* parent, const QString& title, const QString& filter) {
    auto dialog = BuildOpenFileDialog(parent, title, filter, nativeFileDialog_);
    if (dialog->exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog->selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.first();
}
