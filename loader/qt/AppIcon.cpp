#include "loader/qt/AppIcon.h"

#include <QPainter>
#include <QPainterPath>

QImage RenderAppIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);

    // The box: a dark blue body with a lighter front panel.
    p.setPen(QPen(QColor(0x1b, 0x2f, 0x52), 2));
    p.setBrush(QColor(0x2e, 0x5a, 0x9c));
    p.drawRoundedRect(QRectF(6, 22, 52, 36), 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd8, 0xe4, 0xf2));
    p.drawRoundedRect(QRectF(12, 40, 40, 12), 2, 2);
    // Three program slots on the panel, the first one lit.
    const QColor slotColours[3] = {QColor(0x3c, 0xc8, 0x5a), QColor(0x8a, 0x9b, 0xb0), QColor(0x8a, 0x9b, 0xb0)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(slotColours[i]);
        p.drawRect(QRectF(16 + i * 12, 43, 8, 6));
    }
    // The arrow of the program going into the box.
    QPainterPath arrow;
    arrow.moveTo(27, 2);
    arrow.lineTo(37, 2);
    arrow.lineTo(37, 18);
    arrow.lineTo(45, 18);
    arrow.lineTo(32, 34);
    arrow.lineTo(19, 18);
    arrow.lineTo(27, 18);
    arrow.closeSubpath();
    p.setPen(QPen(QColor(0x7a, 0x4a, 0x00), 1.5));
    p.setBrush(QColor(0xf5, 0xa6, 0x23));
    p.drawPath(arrow);
    return image;
}

QIcon AppIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(RenderAppIcon(size)));
    return icon;
}
