/*
 * Widens the dialog font's units until each control that shows its text whole fits its widest
 * possible text. For every such control, the widest drawn text among its caption and shown texts,
 * plus the style's decoration for its kind, sets a required average width in quarter pixels. The
 * largest requirement, never below the font's own width, becomes the units' width, while the
 * height stays the font's.
 */
#include "loader/qt/DialogFit.h"

#include "loader/ShownTexts.h"
#include "loader/qt/Cp1252.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

#include <algorithm>

namespace {

// Wide enough that no style's smallest button width comes into play.
constexpr int kWideText = 1000;

// Asks the style for the size of a button around text kWideText pixels wide and subtracts that
// width, leaving the padding, indicator and spacing. The large width keeps a style's minimum
// button width from hiding the difference.
int ButtonDecoration(QStyle::ContentsType type, QStyleOptionButton::ButtonFeatures features,
                     const QFontMetrics& metrics, const QStyle& style) {
    QStyleOptionButton option;
    option.fontMetrics = metrics;
    option.state = QStyle::State_Enabled;
    option.features = features;
    option.text = QStringLiteral("x");
    const QSize text(kWideText, metrics.height());
    return style.sizeFromContents(type, &option, text, nullptr).width() - kWideText;
}

// A group box's title: where it starts and what the style adds to its text.
int TitleDecoration(const QFontMetrics& metrics, const QStyle& style) {
    QStyleOptionGroupBox option;
    option.fontMetrics = metrics;
    option.state = QStyle::State_Enabled;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    // A rectangle far larger than any title, so the label's rectangle is not clipped by the frame.
    option.rect = QRect(0, 0, 4 * kWideText, metrics.height() * 4);
    option.text = QStringLiteral("x");
    const QRect title = style.subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, nullptr);
    // The label's right edge minus the text's advance leaves where the title starts plus what the
    // style adds around it.
    return title.right() + 1 - metrics.horizontalAdvance(option.text);
}

// What a control of the kind draws beside its text, in pixels.
int Decoration(ControlKind kind, const QFontMetrics& metrics, const QStyle& style) {
    switch (kind) {
    case ControlKind::PushButton:
        return ButtonDecoration(QStyle::CT_PushButton, QStyleOptionButton::AutoDefaultButton, metrics, style);
    case ControlKind::DefaultPushButton:
        return ButtonDecoration(QStyle::CT_PushButton,
                                QStyleOptionButton::AutoDefaultButton | QStyleOptionButton::DefaultButton, metrics,
                                style);
    case ControlKind::CheckBox:
        return ButtonDecoration(QStyle::CT_CheckBox, QStyleOptionButton::None, metrics, style);
    case ControlKind::Radio:
        return ButtonDecoration(QStyle::CT_RadioButton, QStyleOptionButton::None, metrics, style);
    case ControlKind::GroupBox:
        return TitleDecoration(metrics, style);
    case ControlKind::Text:
    case ControlKind::ProgressBar:
    case ControlKind::ListBox:
    case ControlKind::Edit:
    case ControlKind::ReadOnlyEdit:
    case ControlKind::PathField:
        return 0;
    }
    return 0;
}

// Text lines and scrolling fields show what is wider by scrolling.
bool ShowsTextWhole(ControlKind kind) {
    return kind != ControlKind::ListBox && kind != ControlKind::Edit && kind != ControlKind::ReadOnlyEdit &&
           kind != ControlKind::PathField;
}

}  // namespace

int DrawnTextWidth(const QFontMetrics& metrics, const QString& text) {
    // A last glyph whose ink reaches past its advance, such as a slanted letter, makes the
    // bounding rectangle wider; the larger of the two widths is taken.
    return std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right() + 1);
}

QStringList TextsOfControl(const ControlTemplate& control) {
    QStringList texts = {Cp1252ToUnicode(control.caption)};
    for (const std::string& text : ShownTexts(control.id)) texts << Cp1252ToUnicode(text);
    return texts;
}

DialogUnits FittingDialogUnits(const QFont& font, const QStyle& style) {
    const DialogUnits fontUnits = DialogUnits::ForFont(font);
    const QFontMetrics metrics(font);
    int widthQuarters = fontUnits.averageCharWidthQuarters();
    for (const ControlTemplate& control : DialogControls()) {
        // Scrolling controls are skipped, and so are zero-width ones, which would also divide by
        // zero in the width step below.
        if (!ShowsTextWhole(control.kind) || control.rect.width <= 0) continue;
        int widest = 0;
        for (const QString& text : TextsOfControl(control)) widest = std::max(widest, DrawnTextWidth(metrics, text));
        // Worked example: 101 pixels needed in a control 50 units wide gives (1616 + 49) / 50 = 33
        // quarters, and 50 units then convert to 103 pixels, not short.
        const int needed = widest + Decoration(control.kind, metrics, style);
        // A unit is a quarter of the average width: rounded up, so the
        // rounded pixel width is never short.
        widthQuarters = std::max(widthQuarters, (needed * 16 + control.rect.width - 1) / control.rect.width);
    }
    // Only the width is replaced; the height stays the font's, so text lines keep their height.
    return DialogUnits::WithWidthInQuarters(widthQuarters, fontUnits.charHeight());
}
