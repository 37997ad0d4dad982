// Appending to the log: O_APPEND, and the whole line in one write(2), which a
// local file system carries out at the file's end as one piece, whoever else
// appends meanwhile.
#include "tools/kxload/platform/LogFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

std::tm UtcCalendar(std::time_t seconds) {
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    return utc;
}

std::tm LocalCalendar(std::time_t seconds) {
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return local;
}

}  // namespace kxload
