// The environment of a POSIX process holds bytes; UTF-8 by convention.
#include "kxlib/platform/KxEnvironment.h"

#include <cstdlib>

std::optional<std::string> KxEnvironmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}
