/*
 * Keeps the loader's remembered state in a QSettings store that the object owns: the last folder,
 * a recent-file list and the window position, each under its own key. RecentFiles tidies the
 * stored list, and RememberFile and ForgetFile start from that tidied list before writing it back,
 * so blanks or repeats in the store vanish on the next write.
 */
#include "loader/qt/LoaderSettings.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const QString kLastFolderKey = QStringLiteral("hexFiles/lastFolder");
const QString kRecentFilesKey = QStringLiteral("hexFiles/recent");
const QString kWindowPositionKey = QStringLiteral("window/position");

}  // namespace

LoaderSettings::LoaderSettings()
    : store_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("KxLoader"),
                                         QStringLiteral("KxLoader"))) {}

LoaderSettings::LoaderSettings(const QString& file) : store_(std::make_unique<QSettings>(file, QSettings::IniFormat)) {}

LoaderSettings::~LoaderSettings() = default;

QString LoaderSettings::LastFolder() const { return store_->value(kLastFolderKey).toString(); }

QStringList LoaderSettings::RecentFiles() const {
    // Blanks and repeats are dropped before the cap. Stored {"a","","a","b"} reads as {"a","b"},
    // because removeDuplicates keeps the first, newest occurrence.
    QStringList files = store_->value(kRecentFilesKey).toStringList();
    files.removeAll(QString());
    files.removeDuplicates();
    return files.mid(0, kRecentFiles);
}

void LoaderSettings::RememberFile(const QString& path) {
    QStringList files = RecentFiles();
    // Removing first moves a listed file to the front instead of listing it twice. With five files
    // listed, a new sixth one pushes the oldest past the cap.
    files.removeAll(path);
    files.prepend(path);
    store_->setValue(kRecentFilesKey, files.mid(0, kRecentFiles));
    store_->setValue(kLastFolderKey, QFileInfo(path).absolutePath());
}

void LoaderSettings::ForgetFile(const QString& path) {
    QStringList files = RecentFiles();
    // Only writes when something was removed, so forgetting an unlisted path leaves the store
    // untouched.
    if (files.removeAll(path) > 0) store_->setValue(kRecentFilesKey, files);
}

std::optional<QPoint> LoaderSettings::WindowPosition() const {
    const QVariant position = store_->value(kWindowPositionKey);
    // A missing key gives an invalid QVariant, which cannot convert, so a first run yields
    // nullopt.
    if (!position.canConvert<QPoint>()) return std::nullopt;
    return position.toPoint();
}

void LoaderSettings::SetWindowPosition(const QPoint& position) { store_->setValue(kWindowPositionKey, position); }
