// A shown KxLoader window with scripted modal dialogs, bound fields and a
// record of the control events it sent.
#pragma once

#include "loader/qt/QtLoaderView.h"
#include "qtview/ScriptedDialogs.h"
#include "qtview/UiDriver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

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
    static void Settle() { ui::Settle(); }
    template <class Widget>
    Widget* W(int id) {
        auto* widget = qobject_cast<Widget*>(view.Control(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    // The edit of a field: the field itself, or the edit of the path field.
    QLineEdit* FieldEdit(int id) {
        if (auto* combo = qobject_cast<QComboBox*>(view.Control(id))) return combo->lineEdit();
        return W<QLineEdit>(id);
    }
    static void Type(QWidget* widget, const QString& text) { ui::Type(widget, text); }
    void Type(int id, const QString& text) { ui::Type(view.Control(id), text); }
    void Click(int id) { ui::Click(view.Control(id)); }
    void ClickListRow(int row, Qt::KeyboardModifiers modifiers = {}) {
        ui::ClickListRow(W<QListWidget>(1113), row, modifiers);
    }

    ScriptedDialogs dialogs;
    LoaderFields fields;
    QtLoaderView view;
    std::vector<int> events;
};
