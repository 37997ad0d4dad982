// Appending to the log: O_APPEND, and the whole line in one write(2), which a
// local file system carries out at the file's end as one piece, whoever else
// appends meanwhile.
#include "tools/kxload/platform/LogFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace kxload {

namespace {

int OpenForAppend(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

}  // namespace

std::string CheckAppendable(const std::string& path) {
    const int fd = OpenForAppend(path);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return "";
}

std::string AppendWholeLine(const std::string& path, const std::string& line) {
    const int fd = OpenForAppend(path);
    if (fd < 0) return std::strerror(errno);
    const std::string whole = line + "\n";
    ssize_t written;
    do {
        written = ::write(fd, whole.data(), whole.size());
    } while (written < 0 && errno == EINTR);
    const int error = errno;
    ::close(fd);
    if (written < 0) return std::strerror(error);
    // Only a full disk or a limit cuts a write to a file short.
    if (static_cast<size_t>(written) != whole.size()) return "the line was cut short (disk full?)";
    return "";
}

std::string UtcIsoTime(std::chrono::system_clock::time_point time) {
    const auto since = time.time_since_epoch();
    const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000;
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(milliseconds));
    return text;
}

std::string LocalClockTime(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

}  // namespace kxload
