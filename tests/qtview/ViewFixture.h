// A shown KxLoader window with scripted modal dialogs, bound fields and a
// record of the control events it sent.
#pragma once

#include "loader/qt/QtLoaderView.h"
#include "qtview/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

class ViewFixture : public ::testing::Test {
protected:
    ViewFixture() {
        view.SetModalDialogs(&dialogs);
        view.AttachFields(&fields);
        view.SetCommandHandler([this](int id) { events.push_back(id); });
    }

    void Show() {
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        Settle();
    }
    // Lets the event loop run what it has queued (layout, stored texts, paint).
    static void Settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    template <class Widget>
    Widget* W(int id) {
        auto* widget = qobject_cast<Widget*>(view.Control(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    // Types text key by key, also characters that have no key of their own.
    static void Type(QWidget* widget, const QString& text) {
        for (const QChar c : text) {
            const QString one(c);
            const auto key = c.unicode() < 0x80 ? QTest::asciiToKey(char(c.unicode())) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Press, widget, key, one, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, widget, key, one, Qt::NoModifier);
        }
    }
    void Type(int id, const QString& text) { Type(view.Control(id), text); }
    void Click(int id) { QTest::mouseClick(view.Control(id), Qt::LeftButton); }
    void ClickListRow(int row) {
        auto* list = W<QListWidget>(1113);
        list->doItemsLayout();
        const QRect rect = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    ScriptedDialogs dialogs;
    LoaderFields fields;
    QtLoaderView view;
    std::vector<int> events;
};
