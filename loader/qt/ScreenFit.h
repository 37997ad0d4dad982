// The window on the screen: the whole dialog where the screen has room for
// it; otherwise the window takes the room there is and the dialog scrolls
// inside it, so every control stays within reach.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

// The client size for a dialog of `dialog` pixels: its own size, cut down to
// what the available area leaves beside the window's frame.  A direction
// that is cut gets a scroll bar (scrollBarExtent pixels across), which the
// other direction makes room for while there is room.
QSize ClientSizeOnScreen(const QSize& dialog, const QRect& available, const QMargins& frame, int scrollBarExtent);

// Where a window frame of frameSize goes to lie within the available area:
// at `wanted` (its top-left corner), moved in no further than it must.
QPoint FramePositionOnScreen(const QPoint& wanted, const QSize& frameSize, const QRect& available);
