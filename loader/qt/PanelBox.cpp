/*
 * Paints the group box from a cached pixmap. The whole box is drawn through the style only when
 * the current Look differs from the one last drawn; otherwise just the event's rectangle is
 * copied.
 */
#include "loader/qt/PanelBox.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionGroupBox>

void PanelBox::paintEvent(QPaintEvent* event) {
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const Look look{option.state, option.text, size(), palette().cacheKey(), font().key(), devicePixelRatioF(), style()};
    if (drawn_.isNull() || !(look == drawnLook_)) {
        // The pixmap is sized in device pixels: a 200×100 box at ratio 1.5 gives 300×150.
        // setDevicePixelRatio lets the style keep drawing in logical coordinates.
        drawn_ = QPixmap(size() * look.pixelRatio);
        drawn_.setDevicePixelRatio(look.pixelRatio);
        drawn_.fill(Qt::transparent);
        QPainter painter(&drawn_);
        style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
        drawnLook_ = look;
    }
    QPainter painter(this);
    const QRect area = event->rect();
    // The source rectangle is scaled by the same ratio, so the logical repaint area reads the
    // matching device pixels.
    painter.drawPixmap(area, drawn_,
                       QRectF(QPointF(area.topLeft()) * look.pixelRatio, QSizeF(area.size()) * look.pixelRatio));
}
