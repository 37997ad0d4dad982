// The files of a directory, and word when they change: what the simulated
// driver's device directory (sim/SimUsbDirectory.h) needs of the system.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace kxsim {

// Tells a file that was replaced or written from the one read before.
struct FileStamp {
    uint64_t id = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at the UTF-8 path; all zero when there is none.
FileStamp StampOfFile(const std::string& path);

// The names (UTF-8) of the files in a directory, in order; names that start
// with "." are left out.
std::set<std::string> FileNamesIn(const std::string& directory);

// Calls onChange on a thread of its own whenever a file in the directory
// comes, goes or has been written, until the watch is destroyed.
class DirectoryWatch {
public:
    // Null, with a word on standard error, when the directory cannot be
    // watched.
    static std::unique_ptr<DirectoryWatch> Start(const std::string& directory, std::function<void()> onChange);
    virtual ~DirectoryWatch() = default;
};

}  // namespace kxsim
