// kxloader: the KxLoader dialog.  The process ends when the dialog ends.
#include "loader/qt/AppIcon.h"
#include "loader/qt/KxLoaderApp.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KxLoader"));
    QApplication::setDesktopFileName(QStringLiteral("kxloader"));
    QApplication::setWindowIcon(AppIcon());
    KxLoaderApp loader(QApplication::font());
    loader.Run();
    return 0;
}
