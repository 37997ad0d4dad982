// --log FILE: one JSON line per box and attempt, appended, that tells what
// went into which box: when (UTC), the box (serial number, type, firmware,
// link), the memory block and program name, the HEX file and its SHA-256,
// the result with its code and text, the verify, the time it took.  Each
// line is appended in one piece, so lines of boxes that end at once, and of
// several programs sharing the file, never mix.
#pragma once

#include <string>

#include "tools/kxload/boxes/BoxResult.h"

namespace kxload {

class DownloadLog {
public:
    // Readies the log for the HEX file `file`: "" when the log can be
    // appended to and the file read for its SHA-256, else why not.
    std::string Open(const std::string& path, const std::string& file);
    bool Active() const { return !path_.empty(); }

    // The line of one attempt.
    std::string Line(const BoxResult& result) const;
    // Appends it: "" when done, else why not.
    std::string Append(const BoxResult& result) const;

private:
    std::string path_, file_, sha256_;
};

}  // namespace kxload
