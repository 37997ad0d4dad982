/*
 * Drains the library's list of ignored configuration files into report warnings, each naming the
 * path and a reason.
 */
#include "tools/kxload/IgnoredFiles.h"

#include <cstring>
#include <string>

#include "kxlib/KxLib.h"

namespace kxload {

namespace {

std::string Why(uint32_t reason, uint32_t systemError) {
    switch (reason) {
    case KX_IGNORED_NOT_REGULAR:
        return "not a regular file";
    case KX_IGNORED_TOO_LARGE:
        return "larger than " + std::to_string(KX_CONFIG_FILE_LIMIT) + " bytes";
    // Any other reason is treated as a system error and described by strerror of the code the
    // library filled in.
    default:
        return std::strerror(static_cast<int>(systemError));
    }
}

}  // namespace

void WarnOfIgnoredFiles(Report& report) {
    char path[4096];
    uint32_t error = 0;
    // The loop stops when the library returns a zero reason; each call yields the next ignored
    // file.
    while (const uint32_t reason = TakeKxIgnoredFile(path, sizeof path, &error)) {
        report.Warning(std::string(path) + " ignored: " + Why(reason, error));
    }
}

}  // namespace kxload
