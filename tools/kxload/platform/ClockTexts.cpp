// The times that the log and the station's lines show.
#include <cstdio>

#include "tools/kxload/platform/LogFile.h"

namespace kxload {

std::string UtcIsoTime(std::chrono::system_clock::time_point time) {
    const auto since = time.time_since_epoch();
    const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // The remainder of whole milliseconds: 1234567 ms since the epoch gives 1234 seconds and .567.
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000;
    // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1 below.
    const std::tm utc = UtcCalendar(seconds);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(milliseconds));
    return text;
}

std::string LocalClockTime(std::chrono::system_clock::time_point time) {
    // to_time_t drops the fraction of a second, which this form does not show.
    const std::tm local = LocalCalendar(std::chrono::system_clock::to_time_t(time));
    char text[32];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

}  // namespace kxload
