/*
 * The view is built before the dialog, which uses it; the handlers route view events to the dialog
 * and the dialog's end back to the view.
 */
#include "loader/qt/KxLoaderApp.h"

KxLoaderApp::KxLoaderApp(const QFont& dialogFont, std::unique_ptr<LoaderSettings> settings)
    : view_(dialogFont, std::move(settings)), dialog_(view_) {
    view_.SetCommandHandler([this](int id) { dialog_.OnCommand(id); });
    view_.SetFileHandler([this](const std::string& path) { dialog_.OnFileChosen(path); });
    view_.SetCancelHandler([this] { dialog_.OnCancel(); });
    dialog_.SetEndHandler([this](DialogEnd how) { view_.EndDialog(how == DialogEnd::Confirmed); });
}

void KxLoaderApp::Run() {
    dialog_.StartUp();
    // StartUp may already end the dialog, and then the modal loop never starts.
    if (!dialog_.HasEnded()) view_.exec();
}
