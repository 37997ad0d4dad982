// Dialog units: the layout unit of the dialog template, a quarter of the
// dialog font's average character width across and an eighth of its height
// down, so the layout keeps its proportions with any font and scale.
#pragma once

#include "loader/qt/DialogTemplate.h"

#include <QFont>
#include <QRect>
#include <QSize>

class DialogUnits {
public:
    DialogUnits(int averageCharWidth, int charHeight) : widthQuarters_(averageCharWidth * 4), height_(charHeight) {}
    // The base units of a font: the average width of the 52 Latin letters,
    // rounded, and the font's height.
    static DialogUnits ForFont(const QFont& font);
    // Units whose average width is given in quarters of a pixel, so that a
    // widened layout grows no more than it must.
    static DialogUnits WithWidthInQuarters(int averageCharWidthQuarters, int charHeight);

    int averageCharWidth() const { return widthQuarters_ / 4; }
    int averageCharWidthQuarters() const { return widthQuarters_; }
    int charHeight() const { return height_; }
    int ToPixelsX(int du) const;
    int ToPixelsY(int du) const;
    QRect ToPixels(const DialogUnitRect& rect) const;
    QSize ToPixels(int widthDu, int heightDu) const;

private:
    int widthQuarters_;
    int height_;
};
