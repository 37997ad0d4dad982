// What the window remembers between runs, in the user's settings: the folder
// of the last HEX file, the last five files and the window's position.
// Nothing that would act by itself is kept: no link is opened at start.
#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QSettings;

class LoaderSettings {
public:
    // KxLoader's settings in the user's standard place.
    LoaderSettings();
    // Settings kept elsewhere: a file of their own, for tests.
    explicit LoaderSettings(const QString& file);
    ~LoaderSettings();
    LoaderSettings(const LoaderSettings&) = delete;
    LoaderSettings& operator=(const LoaderSettings&) = delete;

    static constexpr int kRecentFiles = 5;

    // The folder of the file read last; empty when none was.
    QString LastFolder() const;
    // The files read last, the newest first.
    QStringList RecentFiles() const;
    // A file read: the newest of the last files, and its folder the last folder.
    void RememberFile(const QString& path);
    // A file that is gone: no longer offered.
    void ForgetFile(const QString& path);

    std::optional<QPoint> WindowPosition() const;
    void SetWindowPosition(const QPoint& position);

private:
    std::unique_ptr<QSettings> store_;
};
