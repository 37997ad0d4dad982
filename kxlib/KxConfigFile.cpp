// Reading a configuration file with care, and the notes of the ones ignored.
#include "kxlib/KxConfigFile.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "kxlib/KxLib.h"
#include "kxlib/platform/KxInputFile.h"

namespace {

struct IgnoredFile {
    uint32_t reason;  // KX_IGNORED_...; 0 for a free entry
    int systemError;
    char path[4096];
};

// The notes waiting to be taken, oldest first, in plain arrays: noting a
// file takes no memory.
constexpr size_t kMostNotes = 8;
std::mutex gNotesLock;
IgnoredFile gNotes[kMostNotes];
size_t gNoteCount = 0;

// A file already waiting with the same reason is not noted again, so a file
// read for every port still gives one note.  Should the lock fail, the note
// is lost: the file is ignored all the same.
void Note(const std::string& path, uint32_t reason, int systemError = 0) noexcept try {
    std::lock_guard lock(gNotesLock);
    for (size_t i = 0; i < gNoteCount; ++i) {
        if (gNotes[i].reason == reason && path == gNotes[i].path) return;
    }
    if (gNoteCount == kMostNotes) return;
    IgnoredFile& note = gNotes[gNoteCount++];
    note.reason = reason;
    note.systemError = systemError;
    std::snprintf(note.path, sizeof note.path, "%s", path.c_str());
} catch (...) {
}

}  // namespace

std::string KxReadConfigFile(const std::string& path) {
    KxInputFile file;
    if (const int error = file.Open(path); error != 0) {
        if (!KxFileIsMissing(error)) Note(path, KX_IGNORED_UNREADABLE, error);
        return {};
    }
    if (const int error = file.Stat(); error != 0) {
        Note(path, KX_IGNORED_UNREADABLE, error);
        return {};
    }
    if (!file.IsRegular()) {
        Note(path, KX_IGNORED_NOT_REGULAR);
        return {};
    }
    if (file.Size() > KX_CONFIG_FILE_LIMIT) {
        Note(path, KX_IGNORED_TOO_LARGE);
        return {};
    }
    std::string text;
    uint8_t piece[4096];
    const int error = KxReadPieces(file, file.Size(), piece, sizeof piece, [&](const uint8_t* bytes, size_t count) {
        text.append(reinterpret_cast<const char*>(bytes), count);
        return true;
    });
    if (error != 0) {
        Note(path, KX_IGNORED_UNREADABLE, error);
        return {};
    }
    return text;
}

extern "C" KXLIB_API uint32_t TakeKxIgnoredFile(char* path, uint32_t pathSize, uint32_t* systemError) try {
    std::lock_guard lock(gNotesLock);
    if (gNoteCount == 0) return 0;
    const IgnoredFile note = gNotes[0];
    std::memmove(&gNotes[0], &gNotes[1], (gNoteCount - 1) * sizeof gNotes[0]);
    --gNoteCount;
    if (path != nullptr && pathSize != 0) std::snprintf(path, pathSize, "%s", note.path);
    if (systemError != nullptr) *systemError = static_cast<uint32_t>(note.systemError);
    return note.reason;
} catch (...) {
    return 0;  // the lock failed: no note can be taken now
}
