// Where the window goes on a screen and how large it opens: the arithmetic
// behind the window tests on virtual screens (tests/screenfit).
#include "loader/qt/ScreenFit.h"

#include <gtest/gtest.h>

namespace {

TEST(ClientSizeOnScreen, IsTheDialogWhereItFitsElseTheRoomWithScrollBarsMadeRoomFor) {
    const QMargins frame(2, 30, 2, 2);
    const QRect screen(0, 0, 1920, 1080);  // room: 1916 x 1048
    constexpr int kBar = 14;
    struct Case {
        QSize dialog;
        QSize expected;
    };
    const Case cases[] = {
        {{1128, 702}, {1128, 702}},    // fits whole
        {{1916, 1048}, {1916, 1048}},  // fits to the pixel
        {{1746, 1103}, {1760, 1048}},  // too high: a scroll bar beside it, room permitting
        {{1910, 1103}, {1916, 1048}},  // too high, and then too wide for its scroll bar
        {{2000, 700}, {1916, 714}},    // too wide: a scroll bar below it
        {{2000, 1040}, {1916, 1048}},  // too wide, and then too high for its scroll bar
        {{3000, 2000}, {1916, 1048}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClientSizeOnScreen(c.dialog, screen, frame, kBar), c.expected)
            << c.dialog.width() << "x" << c.dialog.height();
    }
    // A screen away from the origin, with a panel taking its top.
    EXPECT_EQ(ClientSizeOnScreen({1128, 702}, QRect(1920, 40, 1366, 728), frame, kBar), QSize(1128 + kBar, 696));
}

TEST(FramePositionOnScreen, KeepsTheFrameInsideMovingItNoFurtherThanItMust) {
    const QRect area(100, 50, 1000, 700);  // x 100..1099, y 50..749
    const QSize frame(400, 300);
    struct Case {
        QPoint wanted;
        QPoint expected;
    };
    const Case cases[] = {
        {{300, 200}, {300, 200}},  // inside: kept
        {{0, 0}, {100, 50}},       // above and left of the area
        {{900, 600}, {700, 450}},  // reaching beyond its right and bottom edges
        {{700, 450}, {700, 450}},  // at the corner, to the pixel
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FramePositionOnScreen(c.wanted, frame, area), c.expected) << c.wanted.x() << "," << c.wanted.y();
    }
    // Larger than the area: its top-left corner (and title bar) stays in.
    EXPECT_EQ(FramePositionOnScreen({900, 600}, QSize(1200, 900), area), QPoint(100, 50));
}

}  // namespace
