// When the window is painted: RedrawNow paints at once; stored texts wait for
// the event loop, or for the paint interval during a long operation.
#include "loader/ControlIds.h"
#include "qtview/ViewFixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QProxyStyle>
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

// Counts how often the style draws a group box.
class GroupBoxDrawCounter : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        if (control == CC_GroupBox) ++count;
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    mutable int count = 0;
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

// Reading a large HEX file shows the path and the numbers at once: what
// changed is painted, the rest of the window is not, and the panel behind a
// changed text is not drawn by the style again.
TEST_F(Painting, RedrawNowPaintsWhatChangedAndNothingElse) {
    auto* panel = W<QGroupBox>(ctl::DownloadGroup);
    GroupBoxDrawCounter style;
    panel->setStyle(&style);
    Show();
    const QImage before = OnScreen(ctl::MinAddress);
    PaintCounter changed(view.Control(ctl::MinAddress)), elsewhere(view.Control(ctl::Stop)),
        list(view.Control(ctl::DeviceList));
    style.count = 0;

    view.SetControlText(ctl::MinAddress, "10000h");
    view.RedrawNow();
    EXPECT_GE(changed.count, 1);
    EXPECT_NE(OnScreen(ctl::MinAddress), before);
    EXPECT_EQ(elsewhere.count, 0);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(style.count, 0);

    // A panel whose look changes is drawn anew.
    const QImage enabledPanel = OnScreen(ctl::DownloadGroup);
    view.EnableControl(ctl::DownloadGroup, false);
    view.RedrawNow();
    EXPECT_GE(style.count, 1);
    EXPECT_NE(OnScreen(ctl::DownloadGroup), enabledPanel);
    view.EnableControl(ctl::DownloadGroup, true);
    view.RedrawNow();
    EXPECT_EQ(OnScreen(ctl::DownloadGroup), enabledPanel);
    panel->setStyle(nullptr);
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
