// The application object: the dialog's controller and its Qt view, wired
// together.  Control events go to the controller; the controller ends the
// dialog; the window's close control and Escape take the cancel path.
#pragma once

#include "loader/KxLoaderDlg.h"
#include "loader/qt/QtLoaderView.h"

class KxLoaderApp {
public:
    explicit KxLoaderApp(const QFont& dialogFont);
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
