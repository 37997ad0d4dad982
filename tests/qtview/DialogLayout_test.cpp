// The window and its controls: kinds, captions and positions in dialog units.
#include "loader/ControlIds.h"
#include "loader/qt/DialogTemplate.h"
#include "loader/qt/DialogUnits.h"
#include "loader/qt/QtLoaderView.h"
#include "qtview/UiDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

// Copies the dialog-unit rectangle unscaled, so contains and intersects below compare in dialog
// units.
QRect DuRect(const DialogUnitRect& r) { return QRect(r.x, r.y, r.width, r.height); }

// The average width is the 52 letters' width divided by 26, which is two average letters, then
// halved with halves rounded up; the height is the font's line height.
TEST(DialogUnits, FollowTheFontsAverageWidthAndHeight) {
    for (int pointSize : {8, 13}) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSize(pointSize);
        const QFontMetrics metrics(font);
        const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        // E.g. letters of 364 pixels: 364 / 26 = 14, then (14 + 1) / 2 = 7.
        const int avg = (letters / 26 + 1) / 2;
        const DialogUnits units = DialogUnits::ForFont(font);
        EXPECT_EQ(units.averageCharWidth(), avg);
        EXPECT_EQ(units.charHeight(), metrics.height());
    }
}

TEST(DialogUnits, RoundToTheNearestPixel) {
    // An average width of 6 and height of 13 pixels: 4 dialog units across and 8 down make one
    // character.
    const DialogUnits units(6, 13);
    struct Case {
        int du, x, y;
    };
    // x = du * 6 / 4, y = du * 13 / 8, halves rounded up.
    const Case cases[] = {{0, 0, 0}, {1, 2, 2}, {2, 3, 3}, {3, 5, 5}, {4, 6, 7}, {7, 11, 11}, {582, 873, 946}, {401, 602, 652}};
    for (const Case& c : cases) {
        EXPECT_EQ(units.ToPixelsX(c.du), c.x) << c.du;
        EXPECT_EQ(units.ToPixelsY(c.du), c.y) << c.du;
    }
    // Each field is converted alone: x 787.5 to 788, y 615.875 to 616, width 75, height 22.75 to
    // 23.
    EXPECT_EQ(units.ToPixels(DialogUnitRect{525, 379, 50, 14}), QRect(788, 616, 75, 23));

    // A widened width of 6 3/4 pixels: x = du * 27 / 16.
    const DialogUnits widened = DialogUnits::WithWidthInQuarters(27, 13);
    EXPECT_EQ(widened.ToPixelsX(1), 2);
    EXPECT_EQ(widened.ToPixelsX(16), 27);
    // 582 * 27 / 16 = 982.125, rounded to 982; the height is unchanged, so y stays 652.
    EXPECT_EQ(widened.ToPixelsX(582), 982);
    EXPECT_EQ(widened.ToPixelsY(401), 652);
}

// Every control must lie inside the dialog's client rectangle; group boxes are left out of the
// overlap check on both sides, since they enclose their members.
TEST(DialogTemplate, ControlsLieInsideTheDialogAndDoNotOverlap) {
    const auto controls = DialogControls();
    const QRect client(0, 0, kDialogWidthDu, kDialogHeightDu);
    for (const ControlTemplate& a : controls) {
        EXPECT_TRUE(client.contains(DuRect(a.rect))) << a.id;
        if (a.kind == ControlKind::GroupBox) continue;
        for (const ControlTemplate& b : controls) {
            // Comparing a control with itself would always intersect, so the same object is
            // skipped.
            if (&a == &b || b.kind == ControlKind::GroupBox) continue;
            EXPECT_FALSE(DuRect(a.rect).intersects(DuRect(b.rect))) << a.id << " overlaps " << b.id;
        }
    }
}

TEST(DialogTemplate, PanelControlsLieInsideTheirGroupBox) {
    struct Panel {
        int group;
        std::vector<int> members;
    };
    const Panel panels[] = {
        {ctl::MemoryValuesGroup, {ctl::HeadFlash1, ctl::HeadIntRam2, ctl::RowStart, ctl::RowEnd, ctl::StartAddress[0],
                                  ctl::StartAddress[4], ctl::EndAddress[0], ctl::EndAddress[4]}},
        {ctl::ReadWriteGroup, {ctl::ReadAddressLabel, ctl::ReadAddress, ctl::Read, ctl::ByteColumnLabel[0],
                               ctl::ByteValue[9], ctl::ReadRowAddress, ctl::WriteAddress, ctl::WriteData, ctl::Write}},
        {ctl::DownloadGroup, {ctl::ReadHexFile, ctl::HexFilePath, ctl::NameLabel, ctl::DownloadName, ctl::DownloadFile,
                              ctl::Autostart, ctl::MinAddress, ctl::Size, ctl::FitMessage, ctl::DownloadStatus}},
        {ctl::MemoryBlocksGroup, {ctl::Flash1Label, ctl::RamLabel, ctl::ProgramName[0], ctl::ProgramName[2],
                                  ctl::StartProgram[0], ctl::StartProgram[2], ctl::Stop}},
    };
    // An unknown id adds a failure and yields an empty rectangle, so the containment check then
    // fails too.
    auto rectOf = [](int id) {
        for (const ControlTemplate& t : DialogControls())
            if (t.id == id) return DuRect(t.rect);
        ADD_FAILURE() << "no control " << id;
        return QRect();
    };
    for (const Panel& panel : panels) {
        for (int member : panel.members) EXPECT_TRUE(rectOf(panel.group).contains(rectOf(member))) << member;
    }
}

// A 9-point DejaVu Sans for each layout test, the same size as the small font in the fit tests.
class DialogLayout : public ::testing::Test {
protected:
    DialogLayout() {
        font_.setPointSize(9);
    }
    QFont font_{QStringLiteral("DejaVu Sans")};
};

// The window formerly had a fixed size, so at a large font its bottom row
// lay off the screen: now it may shrink (its dialog then scrolls), but never
// grows beyond the dialog.
TEST_F(DialogLayout, TheWindowIsTheKxLoaderDialogAndMayShrinkInsteadOfHavingAFixedSize) {
    QtLoaderView view(font_);
    const DialogUnits& units = view.Units();
    EXPECT_EQ(view.windowTitle(), QStringLiteral("KxLoader"));
    // The window opens at the full 582 by 401 dialog units converted with the view's own units.
    EXPECT_EQ(view.size(), units.ToPixels(582, 401));
    const int bar = view.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The maximum adds one scroll bar extent each way; a minimum size hint under a quarter of the
    // window lets it shrink.
    EXPECT_EQ(view.maximumSize(), units.ToPixels(582, 401) + QSize(bar, bar)) << "the dialog and its scroll bars";
    EXPECT_LT(view.minimumSizeHint().width(), view.width() / 4);
    EXPECT_LT(view.minimumSizeHint().height(), view.height() / 4);
    EXPECT_FALSE(view.windowIcon().isNull());
    // The window has a close button but no minimize or maximize buttons.
    EXPECT_FALSE(view.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(view.windowFlags() & Qt::WindowCloseButtonHint);
}

// Each case gives the Qt class, the rectangle in dialog units, which must match the pixel geometry
// through the view's units, and the caption; a null caption skips the text check and an empty one
// requires empty text.
TEST_F(DialogLayout, EveryControlHasItsKindCaptionAndPlace) {
    QtLoaderView view(font_);
    const DialogUnits& units = view.Units();
    struct Case {
        int id;
        const char* className;
        const char16_t* caption;
        DialogUnitRect du;
    };
    const Case cases[] = {
        {ctl::Offline, "QRadioButton", u"OFFLINE", {9, 7, 45, 10}},
        {ctl::Usb, "QRadioButton", u"USB", {154, 22, 31, 10}},
        {ctl::ScanUsb, "QPushButton", u"Scan USB", {140, 34, 60, 15}},
        {ctl::DeviceList, "QListWidget", nullptr, {7, 53, 269, 77}},
        {ctl::DeviceTypeText, "QLabel", u"---", {411, 17, 164, 8}},
        {ctl::MemoryValuesGroup, "QGroupBox", u"Memory Values", {7, 134, 270, 70}},
        {ctl::HeadIntRam2, "QLabel", u"int. RAM2", {231, 154, 44, 8}},
        {ctl::EndAddress[4], "QLabel", u"", {231, 183, 40, 8}},
        {ctl::ByteColumnLabel[4], "QLabel", u"55", {401, 169, 12, 10}},
        {ctl::ByteValue[9], "QLabel", u"55", {475, 179, 12, 10}},
        {ctl::ReadRowAddress, "QLabel", u"0x12345", {300, 178, 30, 10}},
        {ctl::WriteData, "QLineEdit", u"", {535, 167, 35, 12}},
        {ctl::HexFilePath, "QComboBox", u"", {75, 226, 340, 14}},  // with the last files
        {ctl::Autostart, "QCheckBox", u"Autostart (only Flash 1)", {75, 266, 87, 10}},
        {ctl::FitMessage, "QLabel", u"Message", {430, 265, 144, 10}},
        {ctl::ProgramName[2], "QLineEdit", u"", {40, 351, 335, 14}},
        {ctl::StartProgram[2], "QPushButton", u"Prg Ram Start", {385, 351, 55, 14}},
        {ctl::Stop, "QPushButton", u"STOP", {453, 311, 110, 54}},
        {ctl::VersionLine, "QLabel", u"Kx-Loader Version:", {7, 385, 197, 8}},
        {ctl::Exit, "QPushButton", u"Exit", {525, 379, 50, 14}},
    };
    for (const Case& c : cases) {
        QWidget* widget = view.Control(c.id);
        ASSERT_NE(widget, nullptr) << c.id;
        EXPECT_STREQ(widget->metaObject()->className(), c.className) << c.id;
        EXPECT_EQ(widget->geometry(), units.ToPixels(c.du)) << c.id;
        if (!c.caption) continue;
        const QString caption = QString::fromUtf16(c.caption);
        QString shown;
        // At most one of the three casts matches, as a group box is neither a label nor a button.
        if (auto* label = qobject_cast<QLabel*>(widget)) shown = label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) shown = button->text();
        if (auto* group = qobject_cast<QGroupBox*>(widget)) shown = group->title();
        EXPECT_EQ(ui::WithoutMnemonic(shown), caption) << c.id;
    }
    // Exit is the default button and STOP is not; the path field and the program name rows are
    // read-only, the download name is editable, and the device list takes one selection.
    EXPECT_TRUE(static_cast<QPushButton*>(view.Control(ctl::Exit))->isDefault());
    EXPECT_FALSE(static_cast<QPushButton*>(view.Control(ctl::Stop))->isDefault());
    EXPECT_TRUE(static_cast<QComboBox*>(view.Control(ctl::HexFilePath))->lineEdit()->isReadOnly());
    EXPECT_FALSE(static_cast<QLineEdit*>(view.Control(ctl::DownloadName))->isReadOnly());
    for (int id : ctl::ProgramName) EXPECT_TRUE(static_cast<QLineEdit*>(view.Control(id))->isReadOnly()) << id;
    EXPECT_EQ(static_cast<QListWidget*>(view.Control(ctl::DeviceList))->selectionMode(),
              QAbstractItemView::SingleSelection);
}

TEST_F(DialogLayout, EveryIdOfTheDialogHasAControl) {
    QtLoaderView view(font_);
    std::vector<int> ids = {ctl::Offline, ctl::Com1, ctl::Com2, ctl::Com3, ctl::Com4, ctl::Usb, ctl::ScanUsb,
                            ctl::DeviceList, ctl::DeviceTypeText, ctl::SerialNumberText, ctl::FirmwareText,
                            ctl::MemoryValuesGroup, ctl::HeadFlash1, ctl::HeadFlash2, ctl::HeadRam, ctl::HeadIntRam1,
                            ctl::HeadIntRam2, ctl::RowStart, ctl::RowEnd, ctl::ReadWriteGroup, ctl::ReadAddressLabel,
                            ctl::ReadAddress, ctl::Read, ctl::ReadRowAddress, ctl::WriteAddressLabel, ctl::WriteAddress,
                            ctl::WriteDataLabel, ctl::WriteData, ctl::Write, ctl::DownloadGroup, ctl::ReadHexFile,
                            ctl::HexFilePath, ctl::NameLabel, ctl::DownloadName, ctl::DownloadFile, ctl::Autostart,
                            ctl::MinAddressLabel, ctl::MaxAddressLabel, ctl::SizeLabel, ctl::MinAddress,
                            ctl::MaxAddress, ctl::Size, ctl::FitMessage, ctl::DownloadStatus, ctl::MemoryBlocksGroup,
                            ctl::Flash1Label, ctl::Flash2Label, ctl::RamLabel, ctl::Stop, ctl::VersionLine, ctl::Exit};
    // The indexed ids add 5 start and end addresses, 10 byte columns with their labels and 3
    // program rows.
    for (int k = 0; k < 5; ++k) ids.insert(ids.end(), {ctl::StartAddress[k], ctl::EndAddress[k]});
    for (int k = 0; k < 10; ++k) ids.insert(ids.end(), {ctl::ByteColumnLabel[k], ctl::ByteValue[k]});
    for (int k = 0; k < 3; ++k) ids.insert(ids.end(), {ctl::ProgramName[k], ctl::StartProgram[k]});
    for (int id : ids) EXPECT_NE(view.Control(id), nullptr) << id;
    // Ids with no control must give null, not some other control.
    EXPECT_EQ(view.Control(999), nullptr);
    EXPECT_EQ(view.Control(1188), nullptr);
    // The three plain labels without an id are there too.
    QStringList labels;
    for (auto* label : view.findChildren<QLabel*>()) labels << ui::WithoutMnemonic(label->text());
    // The plain labels have no id, so they are found by their text.
    for (const char* text : {"Device Typ:", "Serialnumber Interface/Device:", "Firmware Interface/Device Firmware:"})
        EXPECT_TRUE(labels.contains(QString::fromLatin1(text))) << text;
}

// The big view uses twice the point size of the small one.
TEST_F(DialogLayout, ALargerFontScalesTheWholeLayout) {
    QFont large = font_;
    large.setPointSize(font_.pointSize() * 2);
    QtLoaderView small(font_), big(large);
    // The Exit button's right edge lines up with the panels' right edge in
    // dialog units (575), whatever the font.
    for (QtLoaderView* view : {&small, &big}) {
        // Exit's right edge at 7 + 568 = 575 dialog units; the two parts are rounded apart, so the
        // check allows one pixel either way.
        const int panelRight = view->Units().ToPixelsX(7) + view->Units().ToPixelsX(568);
        const QRect exit = view->Control(ctl::Exit)->geometry();
        EXPECT_NEAR(exit.x() + exit.width(), panelRight, 1);
    }
    // Doubling the font must grow the window by more than half in each direction.
    EXPECT_GT(big.width(), small.width() * 3 / 2);
    EXPECT_GT(big.height(), small.height() * 3 / 2);
}

}  // namespace
