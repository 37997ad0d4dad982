/*
 * Sizes the client area so the dialog fits beside the frame, adding a scroll bar's width for each
 * direction that overflows, and clamps a frame's top-left corner into the available area.
 */
#include "loader/qt/ScreenFit.h"

#include <algorithm>

QSize ClientSizeOnScreen(const QSize& dialog, const QRect& available, const QMargins& frame, int scrollBarExtent) {
    const QSize room = available.size().shrunkBy(frame).expandedTo(QSize(1, 1));
    bool scrollsDown = dialog.height() > room.height();
    // A vertical bar can push the width over, and a horizontal one can then push the height over,
    // hence the second check: dialog 400x300, room 500x290, bar 16 gives 416x290.
    const bool scrollsAcross = dialog.width() + (scrollsDown ? scrollBarExtent : 0) > room.width();
    scrollsDown = scrollsDown || dialog.height() + (scrollsAcross ? scrollBarExtent : 0) > room.height();
    const QSize wanted(dialog.width() + (scrollsDown ? scrollBarExtent : 0),
                       dialog.height() + (scrollsAcross ? scrollBarExtent : 0));
    return wanted.boundedTo(room);
}

QPoint FramePositionOnScreen(const QPoint& wanted, const QSize& frameSize, const QRect& available) {
    // A frame larger than the area keeps its top-left corner (and title bar) inside.
    const int x = std::max(available.left(), std::min(wanted.x(), available.right() + 1 - frameSize.width()));
    const int y = std::max(available.top(), std::min(wanted.y(), available.bottom() + 1 - frameSize.height()));
    return {x, y};
}
