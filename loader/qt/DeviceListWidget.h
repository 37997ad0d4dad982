// The device list of the window: a plain single-selection list.  The user
// moves the selection but cannot clear it (Ctrl+click on the selected line
// keeps it), and a click on the selected line is reported, so that its
// device can be opened again after a failed open.
#pragma once

#include <QListWidget>

#include <functional>

class DeviceListWidget : public QListWidget {
public:
    explicit DeviceListWidget(QWidget* parent = nullptr);

    // Called when the user clicks the line that was already selected.
    void SetSelectedLineClickedHandler(std::function<void()> handler) { selectedLineClicked_ = std::move(handler); }

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> selectedLineClicked_;
    QPersistentModelIndex pressedSelectedLine_;
};
