/*
 * Converts template dialog units to pixels. Across, a unit is the average width held in quarter
 * pixels divided by 16; down, it is the font height divided by 8. Each result is rounded to the
 * nearest pixel.
 */
#include "loader/qt/DialogUnits.h"

#include <QFontMetrics>

namespace {
// a * b / c rounded to the nearest integer, halves away from zero.
int MulDivRounded(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    // The product is taken in 64 bits so it cannot overflow int; e.g. (3, 30, 16) gives (90 + 8) /
    // 16 = 6.
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}
}  // namespace

DialogUnits DialogUnits::ForFont(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The 52 letters' advance over 26 is twice the average width, and (x + 1) / 2 rounds it; e.g.
    // 364 pixels gives 14, then 7.
    return DialogUnits((letters / 26 + 1) / 2, metrics.height());
}

DialogUnits DialogUnits::WithWidthInQuarters(int averageCharWidthQuarters, int charHeight) {
    DialogUnits units(0, charHeight);
    units.widthQuarters_ = averageCharWidthQuarters;
    return units;
}

int DialogUnits::ToPixelsX(int du) const { return MulDivRounded(du, widthQuarters_, 16); }
int DialogUnits::ToPixelsY(int du) const { return MulDivRounded(du, height_, 8); }

QRect DialogUnits::ToPixels(const DialogUnitRect& r) const {
    return QRect(ToPixelsX(r.x), ToPixelsY(r.y), ToPixelsX(r.width), ToPixelsY(r.height));
}

QSize DialogUnits::ToPixels(int widthDu, int heightDu) const { return QSize(ToPixelsX(widthDu), ToPixelsY(heightDu)); }
