// What a user does to the window, for the GUI tests: clicks, typing, and
// letting the event loop run what it has queued.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QListWidget>
#include <QTest>

namespace ui {

// Runs what the event loop has queued (layout, stored texts, paint).
inline void Settle() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// A control's text as the user reads it: without the "&" that marks its
// mnemonic ("&&" is a plain "&").
inline QString WithoutMnemonic(const QString& text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        plain += text[i];
    }
    return plain;
}

// Drags data over the window and drops it there; true when the window took it.
inline bool Drop(QWidget* window, const QMimeData& data) {
    const QPoint at = window->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

inline void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

// Types text key by key, also characters that have no key of their own.
inline void Type(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        const QString one(c);
        const auto key = c.unicode() < 0x80 ? QTest::asciiToKey(char(c.unicode())) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Press, widget, key, one, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, one, Qt::NoModifier);
    }
}

// Replaces what an edit holds by typing.
inline void Retype(QWidget* widget, const QString& text) {
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(widget, Qt::Key_Delete);
    Type(widget, text);
}

inline void ClickListRow(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = {}) {
    list->doItemsLayout();
    list->scrollToItem(list->item(row));
    const QRect rect = list->visualItemRect(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
}

}  // namespace ui
