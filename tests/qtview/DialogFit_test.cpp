// Every caption and every text the dialog can show fits its control whole,
// at a small and at a large desktop font, and the layout keeps its
// proportions.
#include "loader/ControlIds.h"
#include "loader/qt/DialogFit.h"
#include "loader/qt/DialogTemplate.h"
#include "loader/qt/QtLoaderView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QStyleOptionProgressBar>
#include <QtTest/QtTest>

#include <gtest/gtest.h>

namespace {

QWidget* WidgetOf(QtLoaderView& view, const ControlTemplate& control) {
    if (QWidget* widget = view.Control(control.id)) return widget;
    // The plain labels have no id: found by their caption.
    for (auto* label : view.findChildren<QLabel*>())
        if (label->text() == QString::fromLatin1(control.caption)) return label;
    return nullptr;
}

QStyleOptionButton ButtonOption(const QAbstractButton& button, const QString& text) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = text;
    if (auto* push = qobject_cast<const QPushButton*>(&button)) {
        if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
    }
    return option;
}

// Where the control draws its text: the text is cut beyond this width.
int TextRoom(QWidget& widget, const QString& text) {
    const QStyle& style = *widget.style();
    if (auto* label = qobject_cast<QLabel*>(&widget)) return label->contentsRect().width();
    if (auto* bar = qobject_cast<QProgressBar*>(&widget)) {
        QStyleOptionProgressBar option;
        option.initFrom(bar);
        option.text = text;
        option.textVisible = true;
        return style.subElementRect(QStyle::SE_ProgressBarLabel, &option, &widget).width();
    }
    if (auto* button = qobject_cast<QPushButton*>(&widget)) {
        const QStyleOptionButton option = ButtonOption(*button, text);
        return style.subElementRect(QStyle::SE_PushButtonContents, &option, &widget).width();
    }
    if (auto* check = qobject_cast<QCheckBox*>(&widget)) {
        const QStyleOptionButton option = ButtonOption(*check, text);
        return style.subElementRect(QStyle::SE_CheckBoxContents, &option, &widget).width();
    }
    if (auto* radio = qobject_cast<QRadioButton*>(&widget)) {
        const QStyleOptionButton option = ButtonOption(*radio, text);
        return style.subElementRect(QStyle::SE_RadioButtonContents, &option, &widget).width();
    }
    if (qobject_cast<QGroupBox*>(&widget)) {
        QStyleOptionGroupBox option;
        option.initFrom(&widget);
        option.text = text;
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        const QRect title = style.subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &widget);
        // The room left for the title after where it starts.
        return widget.width() - title.left() - (title.width() - widget.fontMetrics().horizontalAdvance(text));
    }
    return -1;
}

class DialogFit : public ::testing::TestWithParam<int> {
protected:
    DialogFit() : font_(QStringLiteral("DejaVu Sans")) { font_.setPointSize(GetParam()); }
    QFont font_;
};

TEST_P(DialogFit, EveryTextTheDialogCanShowFitsItsControl) {
    QtLoaderView view(font_);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    int checked = 0;
    for (const ControlTemplate& control : DialogControls()) {
        QWidget* widget = WidgetOf(view, control);
        ASSERT_NE(widget, nullptr) << control.caption;
        if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) || qobject_cast<QListWidget*>(widget))
            continue;  // they scroll
        for (const QString& text : TextsOfControl(control)) {
            const int room = TextRoom(*widget, text);
            ASSERT_GE(room, 0) << control.id;
            EXPECT_LE(DrawnTextWidth(widget->fontMetrics(), text), room)
                << control.id << " cuts \"" << text.toStdString() << "\"";
            ++checked;
        }
    }
    EXPECT_GT(checked, 500);  // the captions and the numbers at their widest digits
}

// The long values once cut at Debian's default font are among the texts
// the layout is fitted to.
TEST(DialogTexts, IncludeTheLongestValues) {
    struct Case {
        int id;
        const char* text;
    };
    const Case cases[] = {
        {ctl::DeviceTypeText, "KX Tavo Interface (over VU Vede Vazi)"},
        {ctl::DeviceTypeText, "KX Tavo Interface (USB connected)"},
        {ctl::SerialNumberText, "88888888 (hex) "},
        {ctl::FirmwareText, "255.255.255.255"},
        {ctl::FitMessage, "Program too big for FLASH-1 Memory"},
    };
    for (const Case& c : cases) {
        const auto controls = DialogControls();
        const auto control = std::find_if(controls.begin(), controls.end(), [&](auto& t) { return t.id == c.id; });
        ASSERT_NE(control, controls.end());
        EXPECT_TRUE(TextsOfControl(*control).contains(QString::fromLatin1(c.text))) << c.text;
    }
}

// Only the width may grow: a line of text is as high as the font's.
TEST_P(DialogFit, OnlyTheWidthMayGrow) {
    QtLoaderView view(font_);
    const DialogUnits fontUnits = DialogUnits::ForFont(font_);
    EXPECT_GE(view.Units().averageCharWidthQuarters(), fontUnits.averageCharWidthQuarters());
    EXPECT_EQ(view.Units().charHeight(), fontUnits.charHeight());
}

INSTANTIATE_TEST_SUITE_P(DesktopFonts, DialogFit, ::testing::Values(9, 14),
                         [](const auto& info) { return std::to_string(info.param) + "pt"; });

}  // namespace
