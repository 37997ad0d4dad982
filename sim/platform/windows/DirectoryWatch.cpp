// A directory watched through a change notification; an event ends the
// watching thread.
#include "sim/platform/DirectoryWatch.h"

#include <windows.h>

#include <cstdio>
#include <thread>

#include "kxlib/platform/windows/KxWideText.h"

namespace kxsim {

namespace {

// FILETIME holds a count of 100-nanosecond ticks split into two 32-bit halves; joining them high
// over low and multiplying by 100 gives nanoseconds.
int64_t Nanoseconds(FILETIME time) {
    return static_cast<int64_t>((uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime) * 100);
}

// The watch owns the stop event and closes it only after its thread has joined; the change handle
// goes to the thread, which closes it when its loop ends.
class NotificationWatch : public DirectoryWatch {
public:
    // thread_ is declared after stop_, so stop_ is set before the thread starts and reads it.
    NotificationWatch(HANDLE change, HANDLE stop, std::function<void()> onChange)
        : stop_(stop), thread_([this, change, onChange = std::move(onChange)] { Watch(change, onChange); }) {}
    ~NotificationWatch() override {
        // The event is manual-reset, so it stays signalled and the thread leaves even if it is
        // inside onChange when this is set.
        SetEvent(stop_);
        thread_.join();
        CloseHandle(stop_);
    }

private:
    // Armed again before the change is looked at: what comes meanwhile
    // signals anew instead of falling between two looks.
    void Watch(HANDLE change, const std::function<void()>& onChange) {
        const HANDLE waits[2] = {change, stop_};
        // The loop goes on only while the change handle (index 0) is the one signalled and
        // re-arming it succeeds; the stop event, a failed wait or a failed re-arm ends it.
        while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 && FindNextChangeNotification(change)) {
            onChange();
        }
        FindCloseChangeNotification(change);
    }

    const HANDLE stop_;
    std::thread thread_;
};

}  // namespace

FileStamp StampOfFile(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    // A file that cannot be queried gets an empty stamp.
    if (!GetFileAttributesExW(KxWideFromUtf8(path).c_str(), GetFileExInfoStandard, &info)) return {};
    // A replaced file is a new one: it was made at another time.
    return {static_cast<uint64_t>(Nanoseconds(info.ftCreationTime)), Nanoseconds(info.ftLastWriteTime)};
}

std::set<std::string> FileNamesIn(const std::string& directory) {
    std::set<std::string> names;
    WIN32_FIND_DATAW entry{};
    HANDLE find = FindFirstFileW(KxWideFromUtf8(directory + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        // Entries whose names start with a dot, and directories, are left out.
        if (entry.cFileName[0] != L'.' && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            names.insert(KxUtf8FromWide(entry.cFileName));
        }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    return names;
}

std::unique_ptr<DirectoryWatch> DirectoryWatch::Start(const std::string& directory, std::function<void()> onChange) {
    // Only file-name and last-write changes in this directory itself, not its subdirectories,
    // signal; on failure each handle that was made is closed and null is returned.
    HANDLE change = FindFirstChangeNotificationW(KxWideFromUtf8(directory).c_str(), FALSE,
                                                 FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE);
    HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (change == INVALID_HANDLE_VALUE || stop == nullptr) {
        std::fprintf(stderr, "kxsimusb: watching the device directory: error %lu\n", GetLastError());
        if (change != INVALID_HANDLE_VALUE) FindCloseChangeNotification(change);
        if (stop != nullptr) CloseHandle(stop);
        return nullptr;
    }
    return std::make_unique<NotificationWatch>(change, stop, std::move(onChange));
}

}  // namespace kxsim
