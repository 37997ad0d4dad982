#include "loader/qt/FileDrop.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

// Accepts only a single URL naming a local path that is not a directory; null data, text, several
// URLs or a folder give nothing.
std::optional<QString> DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    const QString path = urls.front().toLocalFile();
    if (QFileInfo(path).isDir()) return std::nullopt;
    return path;
}
