// Appending to the log: a handle with append access only, so that each
// WriteFile lands at the file's end as one piece, whoever else appends
// meanwhile (other handles share reading and writing).
#include "tools/kxload/platform/LogFile.h"

#include <windows.h>

#include <ctime>
#include <system_error>

#include "kxlib/platform/windows/KxWideText.h"

namespace kxload {

namespace {

HANDLE OpenForAppend(const std::string& path) {
    return CreateFileW(KxWideFromUtf8(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string LastErrorText() { return std::system_category().message(static_cast<int>(GetLastError())); }

}  // namespace

std::string CheckAppendable(const std::string& path) {
    const HANDLE file = OpenForAppend(path);
    if (file == INVALID_HANDLE_VALUE) return LastErrorText();
    CloseHandle(file);
    return "";
}

std::string AppendWholeLine(const std::string& path, const std::string& line) {
    const HANDLE file = OpenForAppend(path);
    if (file == INVALID_HANDLE_VALUE) return LastErrorText();
    const std::string whole = line + "\n";
    DWORD written = 0;
    const BOOL done = WriteFile(file, whole.data(), static_cast<DWORD>(whole.size()), &written, nullptr);
    const std::string error = done ? "" : LastErrorText();
    CloseHandle(file);
    if (!done) return error;
    // Only a full disk or a quota cuts a write to a file short.
    if (written != whole.size()) return "the line was cut short (disk full?)";
    return "";
}

std::tm UtcCalendar(std::time_t seconds) {
    std::tm utc{};
    gmtime_s(&utc, &seconds);
    return utc;
}

std::tm LocalCalendar(std::time_t seconds) {
    std::tm local{};
    localtime_s(&local, &seconds);
    return local;
}

}  // namespace kxload
