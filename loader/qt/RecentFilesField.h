// The path field of the download panel: a read-only field that shows the
// file read, with a drop-down of the last files read; choosing one reads it.
#pragma once

#include <QComboBox>

#include <functional>

class RecentFilesField : public QComboBox {
public:
    explicit RecentFilesField(QWidget* parent = nullptr);

    // The files offered, the newest first.
    void SetFiles(const QStringList& files);
    // Called with the file the user picked from the list.
    void SetChosenHandler(std::function<void(const QString&)> handler) { chosen_ = std::move(handler); }

private:
    std::function<void(const QString&)> chosen_;
};
