/*
 * Keeps a single-selection list from losing its selection, and reports a left click on the line
 * that was already selected. The press records that line, and the release checks that the same
 * line is still under the cursor and still selected.
 */
#include "loader/qt/DeviceListWidget.h"

#include <QMouseEvent>

DeviceListWidget::DeviceListWidget(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
}

QItemSelectionModel::SelectionFlags DeviceListWidget::selectionCommand(const QModelIndex& index,
                                                                       const QEvent* event) const {
    const QItemSelectionModel::SelectionFlags command = QListWidget::selectionCommand(index, event);
    // A command that would deselect, such as Ctrl+click on the selected line, becomes no change,
    // so the selection can be moved but never cleared.
    return command.testFlag(QItemSelectionModel::Deselect) ? QItemSelectionModel::NoUpdate : command;
}

void DeviceListWidget::mousePressEvent(QMouseEvent* event) {
    const QModelIndex line = indexAt(event->position().toPoint());
    const bool selected = line.isValid() && selectionModel()->isSelected(line);
    pressedSelectedLine_ = event->button() == Qt::LeftButton && selected ? QPersistentModelIndex(line)
                                                                         : QPersistentModelIndex();
    QListWidget::mousePressEvent(event);
}

void DeviceListWidget::mouseReleaseEvent(QMouseEvent* event) {
    // The base handler runs first, so the selection is final before the check.
    QListWidget::mouseReleaseEvent(event);
    const QModelIndex line = indexAt(event->position().toPoint());
    const bool again = pressedSelectedLine_.isValid() && line == pressedSelectedLine_ &&
                       event->button() == Qt::LeftButton && selectionModel()->isSelected(line);
    pressedSelectedLine_ = QPersistentModelIndex();
    if (again && selectedLineClicked_) selectedLineClicked_();
}
