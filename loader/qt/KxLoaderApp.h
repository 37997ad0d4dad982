// The application object: the dialog's controller and its Qt view, wired
// together.  Control events go to the controller; the controller ends the
// dialog; the window's close control and Escape take the cancel path; a file
// picked from the last files or dropped on the window is read.
#pragma once

#include "loader/KxLoaderDlg.h"
#include "loader/qt/QtLoaderView.h"

class KxLoaderApp {
public:
    // The window remembers what it does in the user's settings, or in the
    // settings given.
    explicit KxLoaderApp(const QFont& dialogFont,
                         std::unique_ptr<LoaderSettings> settings = std::make_unique<LoaderSettings>());
    KxLoaderApp(const KxLoaderApp&) = delete;
    KxLoaderApp& operator=(const KxLoaderApp&) = delete;

    QtLoaderView& View() { return view_; }
    KxLoaderDlg& Dialog() { return dialog_; }

    // Start-up, then the dialog modally until it ends.
    void Run();

private:
    QtLoaderView view_;
    KxLoaderDlg dialog_;
};
