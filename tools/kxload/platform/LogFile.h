// What --log and the station ask of the system: appending a line to a file
// so that lines that several threads or processes append at once stay whole,
// and the time of day.  Each system gives them in a file of its own (posix/,
// windows/).
#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace kxload {

// Opens the file for appending (creating it), writes nothing: "" when it can
// be appended to, else why not.
std::string CheckAppendable(const std::string& path);

// Appends `line` (with its newline) in one write to the end of the file, so
// that no other writer's line lands inside it: "" when done, else why not.
std::string AppendWholeLine(const std::string& path, const std::string& line);

// The calendar time of a moment in UTC and in the local zone (thread-safe
// forms of gmtime and localtime); each system's file gives them.
std::tm UtcCalendar(std::time_t seconds);
std::tm LocalCalendar(std::time_t seconds);

// "2026-03-01T12:34:56.789Z": the time in UTC, ISO 8601, to the millisecond.
std::string UtcIsoTime(std::chrono::system_clock::time_point time);

// "12:34:56": the local time of day, for lines that people read.
std::string LocalClockTime(std::chrono::system_clock::time_point time);

}  // namespace kxload
