// When the window is painted: RedrawNow paints at once; stored texts wait for
// the event loop, or for the paint interval during a long operation.
#include "loader/ControlIds.h"
#include "qtview/ViewFixture.h"

#include <QLabel>
#include <QScreen>

namespace {

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

class Painting : public ViewFixture {
protected:
    // What the screen shows of a control, without painting anything.
    QImage OnScreen(int id) {
        const QPixmap window = view.screen()->grabWindow(view.winId());
        return window.copy(view.Control(id)->geometry()).toImage();
    }
};

TEST_F(Painting, RedrawNowPutsTheWaitingLineOnScreenBeforeReturning) {
    Show();
    const QImage empty = OnScreen(ctl::DeviceList);

    view.ListAddString("Please wait...");
    view.ListResetContent();
    EXPECT_EQ(OnScreen(ctl::DeviceList), empty) << "the screen changed without a paint";

    view.ListAddString("Please wait...");
    view.RedrawNow();
    view.ListResetContent();
    EXPECT_NE(OnScreen(ctl::DeviceList), empty);
    // The event loop paints the emptied list again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return OnScreen(ctl::DeviceList) == empty; }, 5000));
}

TEST_F(Painting, ProgressTextsWaitForTheEventLoop) {
    Show();
    view.SetProgressPaintInterval(60 * 60 * 1000);
    auto* label = W<QLabel>(ctl::MinAddress);
    const QImage before = OnScreen(ctl::MinAddress);
    PaintCounter paints(label);
    for (int line = 0; line < 5000; ++line) {
        view.SetControlText(ctl::MinAddress, QString::number(0x10000 + line * 16, 16).toStdString() + "h");
        view.SetControlText(ctl::Size, std::to_string(line * 16));
    }
    EXPECT_EQ(paints.count, 0);
    EXPECT_EQ(OnScreen(ctl::MinAddress), before);
    Settle();
    EXPECT_EQ(label->text(), QStringLiteral("23870h"));
    EXPECT_EQ(W<QLabel>(ctl::Size)->text(), QStringLiteral("79984"));
    EXPECT_GE(paints.count, 1);
    EXPECT_NE(OnScreen(ctl::MinAddress), before);
}

TEST_F(Painting, ALongOperationStillShowsItsLatestTexts) {
    Show();
    view.SetProgressPaintInterval(0);
    const QImage before = OnScreen(ctl::MaxAddress);
    view.SetControlText(ctl::MaxAddress, "1ffffh");
    EXPECT_EQ(W<QLabel>(ctl::MaxAddress)->text(), QStringLiteral("1ffffh"));
    EXPECT_NE(OnScreen(ctl::MaxAddress), before);
}

TEST_F(Painting, AMessageShowsTheLatestTextsBehindIt) {
    Show();
    view.SetProgressPaintInterval(60 * 60 * 1000);
    QString statusWhileMessageShown;
    dialogs.onMessage = [&](const QString&) { statusWhileMessageShown = W<QLabel>(ctl::DownloadStatus)->text(); };
    view.SetControlText(ctl::DownloadStatus, "Wait... ");
    view.ShowMessage("FEHLER bei DownloadKxProgram(): x");
    EXPECT_EQ(statusWhileMessageShown, QStringLiteral("Wait... "));
}

}  // namespace
