// Appending to the log on Windows: a handle with append access only, on
// which every write goes to the file's end as one piece, whoever else
// appends meanwhile.
#include "tools/kxload/platform/LogFile.h"

#include <windows.h>

#include <cstdio>
#include <ctime>

#include "kxlib/platform/windows/KxWideText.h"

namespace kxload {

namespace {

HANDLE OpenForAppend(const std::string& path) {
    return CreateFileW(KxWideFromUtf8(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string SystemErrorText(DWORD error) {
    char text[512];
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        text, sizeof text, nullptr);
    std::string reason(text, length);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason.empty() ? "Windows error " + std::to_string(error) : reason;
}

}  // namespace

std::string CheckAppendable(const std::string& path) {
    const HANDLE file = OpenForAppend(path);
    if (file == INVALID_HANDLE_VALUE) return SystemErrorText(GetLastError());
    CloseHandle(file);
    return "";
}

std::string AppendWholeLine(const std::string& path, const std::string& line) {
    const HANDLE file = OpenForAppend(path);
    if (file == INVALID_HANDLE_VALUE) return SystemErrorText(GetLastError());
    const std::string whole = line + "\n";
    DWORD written = 0;
    const BOOL done = WriteFile(file, whole.data(), static_cast<DWORD>(whole.size()), &written, nullptr);
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!done) return SystemErrorText(error);
    // Only a full disk or a quota cuts a write to a file short.
    if (written != whole.size()) return "the line was cut short (disk full?)";
    return "";
}

std::string UtcIsoTime(std::chrono::system_clock::time_point time) {
    const auto since = time.time_since_epoch();
    const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000;
    std::tm utc{};
    ::gmtime_s(&utc, &seconds);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(milliseconds));
    return text;
}

std::string LocalClockTime(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    ::localtime_s(&local, &seconds);
    char text[32];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

}  // namespace kxload
