// What a drag onto the window carries: one local file, or nothing the window
// takes (text, a link, several files, a folder).
#pragma once

#include <QString>

#include <optional>

class QMimeData;

std::optional<QString> DroppedFile(const QMimeData* data);
