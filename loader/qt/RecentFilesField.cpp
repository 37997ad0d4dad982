/*
 * A combo box whose read-only edit shows one path while its drop-down lists others; activating an
 * entry passes that entry's text to the handler.
 */
#include "loader/qt/RecentFilesField.h"

#include <QLineEdit>
#include <QSignalBlocker>

RecentFilesField::RecentFilesField(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    lineEdit()->setReadOnly(true);
    lineEdit()->setTextMargins(0, 0, 0, 0);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (chosen_ && index >= 0) chosen_(itemText(index));
    });
}

// The field keeps showing the file read, whatever the list holds.
void RecentFilesField::SetFiles(const QStringList& files) {
    const QSignalBlocker quiet(this);
    const QString shown = lineEdit()->text();
    clear();
    addItems(files);
    // Index -1 leaves no entry selected; the saved text is put back because clearing and
    // deselecting empty the edit.
    setCurrentIndex(-1);
    lineEdit()->setText(shown);
}
