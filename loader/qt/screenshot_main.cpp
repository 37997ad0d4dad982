// Renders the KxLoader window connected over COM1 into a PNG file, for the
// README, with the tooltip of "Read *.hex File" showing.  Runs offscreen with
// the font file given, so the picture comes out the same on every machine:
//   kxloader_screenshot OUT.png FONT.ttf
// COM1 must lead to a box (KXLIB_COM1); a message box on the way fails it.
#include "loader/ControlIds.h"
#include "loader/qt/AppIcon.h"
#include "loader/qt/KxLoaderApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QPainter>
#include <QToolTip>

#include <cstdio>

namespace {

// Message boxes go to the error output; a file choice is cancelled.
class LoggedDialogs : public ModalDialogs {
public:
    void ShowMessage(QWidget*, const QString& text) override {
        std::fprintf(stderr, "kxloader_screenshot: message: %s\n", qPrintable(text));
        ++messages;
    }
    bool AskYesNo(QWidget*, const QString& text) override {
        ShowMessage(nullptr, text);
        return false;
    }
    std::optional<QString> ChooseOpenFile(QWidget*, const QString&, const QString&, const QString&) override { return std::nullopt; }
    int messages = 0;
};

constexpr int kPointSize = 10;

// The tooltip of a control, as the user sees it when the mouse rests on the
// control, painted into the window's picture (it is a window of its own).
void PaintToolTip(QPixmap& picture, QtLoaderView& view, int id) {
    QWidget* control = view.Control(id);
    const QPoint under = control->mapToGlobal(QPoint(control->width() / 2, control->height()));
    QToolTip::showText(under, control->toolTip(), control);
    QApplication::processEvents();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->inherits("QTipLabel")) continue;
        QPainter painter(&picture);
        painter.drawPixmap(view.mapFromGlobal(window->pos()), window->grab());
    }
    QToolTip::hideText();
}
constexpr int kConnectTimeoutMs = 10000;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kxloader_screenshot OUT.png FONT.ttf\n");
        return 2;
    }
    QApplication app(argc, argv);
    const int fontId = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(argv[2]));
    if (fontId < 0) {
        std::fprintf(stderr, "kxloader_screenshot: cannot load the font %s\n", argv[2]);
        return 1;
    }
    QFont font(QFontDatabase::applicationFontFamilies(fontId).value(0), kPointSize);
    QApplication::setFont(font);
    QApplication::setWindowIcon(AppIcon());

    // Nothing of the run goes into the user's settings.
    QTemporaryDir settings;
    KxLoaderApp loader(font, std::make_unique<LoaderSettings>(settings.filePath(QStringLiteral("kxloader.ini"))));
    LoggedDialogs dialogs;
    loader.View().SetModalDialogs(&dialogs);
    loader.Dialog().StartUp();
    loader.View().show();
    static_cast<QAbstractButton*>(loader.View().Control(ctl::Com1))->click();

    // The connection runs in the background; then the event loop puts the
    // stored texts into the controls.
    QElapsedTimer waited;
    waited.start();
    while (loader.Dialog().Busy() && waited.elapsed() < kConnectTimeoutMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QApplication::sendPostedEvents();
    QApplication::processEvents();

    if (dialogs.messages != 0 || loader.Dialog().Busy()) {
        std::fprintf(stderr, "kxloader_screenshot: the window did not connect over COM1\n");
        return 1;
    }
    QPixmap picture = loader.View().grab();
    PaintToolTip(picture, loader.View(), ctl::ReadHexFile);
    if (!picture.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "kxloader_screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
