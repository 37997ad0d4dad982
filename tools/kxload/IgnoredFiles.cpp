#include "tools/kxload/IgnoredFiles.h"

#include <cstdio>
#include <cstring>

#include "kxlib/KxLib.h"

namespace kxload {

void WarnOfIgnoredFiles() {
    char path[4096];
    uint32_t error = 0;
    while (const uint32_t reason = TakeKxIgnoredFile(path, sizeof path, &error)) {
        char why[160];
        switch (reason) {
        case KX_IGNORED_NOT_REGULAR:
            std::snprintf(why, sizeof why, "not a regular file");
            break;
        case KX_IGNORED_TOO_LARGE:
            std::snprintf(why, sizeof why, "larger than %u bytes", KX_CONFIG_FILE_LIMIT);
            break;
        default:
            std::snprintf(why, sizeof why, "%s", std::strerror(static_cast<int>(error)));
            break;
        }
        std::fprintf(stderr, "kxload: warning: %s ignored: %s\n", path, why);
    }
}

}  // namespace kxload
