// Keyboard mnemonics and tooltips: every button and labelled field is an
// Alt+letter away, no two share a letter, and every control that acts or
// shows a value says what it does, with its key.
#include "loader/ControlIds.h"
#include "loader/LoaderPanels.h"
#include "loader/qt/Mnemonics.h"
#include "loader/qt/ToolTips.h"
#include "qtview/ViewFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include <map>
#include <set>

namespace {

class Keyboard : public ViewFixture {
protected:
    void ShowActive() {
        Show();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    }
    // The key each control with a mnemonic answers to, as the window shows it now.
    std::map<int, QKeySequence> Mnemonics() {
        std::map<int, QKeySequence> keys;
        for (int id : panels::All) {
            QString text;
            if (auto* button = qobject_cast<QAbstractButton*>(view.Control(id))) text = button->text();
            if (auto* label = qobject_cast<QLabel*>(view.Control(id)); label && label->buddy()) text = label->text();
            const QKeySequence key = QKeySequence::mnemonic(text);
            if (!key.isEmpty()) keys[id] = key;
        }
        return keys;
    }
};

TEST_F(Keyboard, EveryButtonAndLabelledFieldHasAMnemonicAndNoTwoCollide) {
    ShowActive();
    std::map<int, QKeySequence> keys = Mnemonics();
    for (int id : panels::All) {
        if (qobject_cast<QAbstractButton*>(view.Control(id))) {
            EXPECT_TRUE(keys.count(id)) << "button " << id;
        }
    }
    for (const LabelledField& pair : LabelledFields()) {
        EXPECT_TRUE(keys.count(pair.label)) << "label " << pair.label;
        EXPECT_EQ(W<QLabel>(pair.label)->buddy(), view.Control(pair.field)) << pair.label;
    }
    // The download button is "Cancel" during a download, with a letter of its own.
    view.SetControlText(ctl::DownloadFile, "Cancel");
    Settle();
    const QKeySequence cancel = Mnemonics().at(ctl::DownloadFile);
    EXPECT_EQ(ui::WithoutMnemonic(W<QAbstractButton>(ctl::DownloadFile)->text()), QStringLiteral("Cancel"));
    std::map<QKeySequence, int> owner;
    keys[-1] = cancel;
    for (const auto& [id, key] : keys) {
        const auto [at, fresh] = owner.emplace(key, id);
        EXPECT_TRUE(fresh) << key.toString().toStdString() << " belongs to " << at->second << " and " << id;
    }
    EXPECT_GE(owner.size(), 25u);
}

// What the user does: Alt and the letter.  A button is clicked, a label's
// field takes the focus.
TEST_F(Keyboard, EachMnemonicReachesItsControl) {
    ShowActive();
    const std::map<int, QKeySequence> keys = Mnemonics();
    ASSERT_FALSE(keys.empty());
    for (const auto& [id, key] : keys) {
        SCOPED_TRACE(key.toString().toStdString());
        events.clear();
        view.Control(ctl::Exit)->setFocus();
        const QKeyCombination combination = key[0];
        QTest::keyClick(&view, combination.key(), combination.keyboardModifiers());
        if (auto* label = qobject_cast<QLabel*>(view.Control(id))) {
            EXPECT_EQ(QApplication::focusWidget(), label->buddy()) << id;
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return !events.empty(); }, 2000)) << id;
            EXPECT_EQ(events, std::vector<int>{id});
        }
    }
}

TEST_F(Keyboard, TheMnemonicsFollowTheDialogsTexts) {
    struct Case {
        int id;
        const char* shown;
    };
    for (const Case& c : {Case{ctl::ReadHexFile, "&Read *.hex File"}, Case{ctl::DownloadFile, "&Download File"},
                          Case{ctl::Exit, "E&xit"}, Case{ctl::Com3, "Seriell COM&3"},
                          Case{ctl::NameLabel, "&Name:"}}) {
        QString shown;
        if (auto* button = qobject_cast<QAbstractButton*>(view.Control(c.id))) shown = button->text();
        if (auto* label = qobject_cast<QLabel*>(view.Control(c.id))) shown = label->text();
        EXPECT_EQ(shown, QString::fromLatin1(c.shown)) << c.id;
    }
    // A text from the box is never taken for a mnemonic.
    view.SetControlText(ctl::DeviceTypeText, "Tom & Jerry");
    Settle();
    EXPECT_EQ(W<QLabel>(ctl::DeviceTypeText)->text(), QStringLiteral("Tom & Jerry"));
}

// Every control that acts or shows a value; group boxes and plain labels
// say nothing of their own.
TEST_F(Keyboard, EveryControlThatActsOrShowsAValueHasATooltipInGermanAndEnglish) {
    Show();
    const std::set<int> silent = {ctl::MemoryValuesGroup, ctl::ReadWriteGroup,  ctl::DownloadGroup,
                                  ctl::MemoryBlocksGroup, ctl::HeadFlash1,      ctl::HeadFlash2,
                                  ctl::HeadRam,           ctl::HeadIntRam1,     ctl::HeadIntRam2,
                                  ctl::RowStart,          ctl::RowEnd,          ctl::MinAddressLabel,
                                  ctl::MaxAddressLabel,   ctl::SizeLabel};
    for (int id : panels::All) {
        if (silent.count(id)) continue;
        const QString tip = view.Control(id)->toolTip();
        EXPECT_GE(tip.split(u'\n').size(), 2) << id << ": \"" << tip.toStdString() << "\"";
    }
    struct Case {
        int id;
        const char16_t* tip;
    };
    const Case cases[] = {
        {ctl::ReadHexFile, u"Liest eine Intel-HEX-Datei für den Download ein.\nReads an Intel HEX file for the download.\nAlt+R"},
        {ctl::WriteData, u"Byte, das geschrieben wird: 00 bis FF.\nByte to write: 00 to FF.\nAlt+T"},
        {ctl::WriteDataLabel, u"Byte, das geschrieben wird: 00 bis FF.\nByte to write: 00 to FF.\nAlt+T"},
        {ctl::EndAddress[1], u"Letzte Adresse des Speicherblocks. (Flash 2)\nLast address of the memory block. (Flash 2)"},
        {ctl::Size, u"Größe des Programms in Bytes, Lücken eingeschlossen.\nSize of the program in bytes, gaps included."},
    };
    for (const Case& c : cases) EXPECT_EQ(view.Control(c.id)->toolTip(), QString::fromUtf16(c.tip)) << c.id;

    // The download button's tooltip goes with its text.
    view.SetControlText(ctl::DownloadFile, "Cancel");
    Settle();
    EXPECT_EQ(view.Control(ctl::DownloadFile)->toolTip(),
              QStringLiteral("Bricht den Download nach dem laufenden Block ab.\nStops the download after the current "
                             "block.\nAlt+C"));
}

}  // namespace
