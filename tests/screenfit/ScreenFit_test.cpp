// The window on the screen it opens on: run once per virtual screen (a
// 1920 x 1080 desktop, the same at scale 2, a 1366 x 768 laptop; see
// tests/CMakeLists.txt), at the desktop's default font and at 14 pt.  Where
// the dialog is larger than the screen's room, the window opens at that room
// and scrolls: every control can be brought into view, by the scroll bars and
// by the keyboard, and every text is whole.
#include "loader/ControlIds.h"
#include "loader/LoaderPanels.h"
#include "loader/qt/QtLoaderView.h"
#include "qtview/UiDriver.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct FontCase {
    const char* name;
    int pointSize;  // 0: the desktop's default font
};

class ScreenFit : public ::testing::TestWithParam<FontCase> {
protected:
    QFont Font() const {
        if (GetParam().pointSize == 0) return QApplication::font();
        return QFont(QStringLiteral("DejaVu Sans"), GetParam().pointSize);
    }
    void Show(QtLoaderView& view) {
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ui::Settle();
    }
    static QWidget* Canvas(QtLoaderView& view) { return view.ScrollArea()->widget(); }
    // The control lies wholly in the part of the dialog the window shows; one
    // larger than that part (a panel, a long field at scale 2) fills it.
    static bool InView(QtLoaderView& view, QWidget* control) {
        const QRect port = view.ScrollArea()->viewport()->rect();
        const QRect shown(control->mapTo(view.ScrollArea()->viewport(), QPoint(0, 0)), control->size());
        const auto inOrFilling = [](int start, int length, int portLength) {
            return length <= portLength ? start >= 0 && start + length <= portLength
                                        : start <= 0 && start + length >= portLength;
        };
        return inOrFilling(shown.x(), shown.width(), port.width()) &&
               inOrFilling(shown.y(), shown.height(), port.height());
    }
};

TEST_P(ScreenFit, TheWindowLiesWithinTheScreenAtTheDialogsSizeOrTheRoomThereIs) {
    QtLoaderView view(Font());
    Show(view);
    const QRect available = view.screen()->availableGeometry();
    const QSize dialog = Canvas(view)->size();
    SCOPED_TRACE(QStringLiteral("screen %1x%2, dialog %3x%4")
                     .arg(available.width()).arg(available.height()).arg(dialog.width()).arg(dialog.height())
                     .toStdString());
    EXPECT_TRUE(available.contains(view.frameGeometry()));
    const QMargins frame(view.geometry().left() - view.frameGeometry().left(),
                         view.geometry().top() - view.frameGeometry().top(),
                         view.frameGeometry().right() - view.geometry().right(),
                         view.frameGeometry().bottom() - view.geometry().bottom());
    const QSize room = available.size().shrunkBy(frame);
    const bool fits = dialog.width() <= room.width() && dialog.height() <= room.height();
    const bool across = view.ScrollArea()->horizontalScrollBar()->isVisible();
    const bool down = view.ScrollArea()->verticalScrollBar()->isVisible();
    // Scroll bars only where the dialog is larger than the window, which is
    // as large as the dialog and its scroll bars, or as the room there is.
    EXPECT_EQ(across || down, !fits);
    const int bar = view.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_EQ(view.width(), std::min(dialog.width() + (down ? bar : 0), room.width()));
    EXPECT_EQ(view.height(), std::min(dialog.height() + (across ? bar : 0), room.height()));
    EXPECT_TRUE(!across || view.width() == room.width());
    EXPECT_TRUE(!down || view.height() == room.height());
}

TEST_P(ScreenFit, EveryControlCanBeScrolledIntoViewAndItsTextsAreWhole) {
    QtLoaderView view(Font());
    Show(view);
    for (int id : panels::All) {
        QWidget* control = view.Control(id);
        const QRect rect(control->mapTo(Canvas(view), QPoint(0, 0)), control->size());
        // The margins reach one pixel beyond each edge (the toolkit counts the
        // far edge out); a control larger than the view is centred in it.
        const QSize port = view.ScrollArea()->viewport()->size();
        view.ScrollArea()->ensureVisible(rect.center().x(), rect.center().y(),
                                         std::min(rect.width() / 2 + 1, port.width() / 2),
                                         std::min(rect.height() / 2 + 1, port.height() / 2));
        EXPECT_TRUE(InView(view, control)) << id;
    }
    for (auto* label : view.findChildren<QLabel*>()) {
        EXPECT_LE(label->fontMetrics().horizontalAdvance(ui::WithoutMnemonic(label->text())),
                  label->contentsRect().width())
            << "cut: \"" << label->text().toStdString() << "\"";
    }
}

// Keyboard users reach every control too: the one that takes the focus
// scrolls into view, from the bottom row back to the top.
TEST_P(ScreenFit, TheFocusedControlScrollsIntoView) {
    QtLoaderView view(Font());
    Show(view);
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    for (int id : {ctl::Exit, ctl::Offline, ctl::Stop, ctl::Write, ctl::WriteData, ctl::ReadHexFile, ctl::Com1}) {
        view.Control(id)->setFocus(Qt::TabFocusReason);
        ui::Settle();
        EXPECT_TRUE(InView(view, view.Control(id))) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, ScreenFit, ::testing::Values(FontCase{"DefaultFont", 0}, FontCase{"Font14pt", 14}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
