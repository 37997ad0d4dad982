#include "loader/qt/KxLoaderApp.h"

KxLoaderApp::KxLoaderApp(const QFont& dialogFont) : view_(dialogFont), dialog_(view_) {
    view_.SetCommandHandler([this](int id) { dialog_.OnCommand(id); });
    view_.SetCancelHandler([this] { dialog_.OnCancel(); });
    dialog_.SetEndHandler([this](DialogEnd how) { view_.EndDialog(how == DialogEnd::Confirmed); });
}

void KxLoaderApp::Run() {
    dialog_.StartUp();
    if (!dialog_.HasEnded()) view_.exec();
}
