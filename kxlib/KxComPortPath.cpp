// GetKxComPortPath: tells a caller which device path a serial port uses and
// why, by the same lookup that the open makes.
#include <cstring>

#include "kxlib/KxLib.h"
#include "kxlib/KxNoThrow.h"
#include "kxlib/platform/KxPortMap.h"

extern "C" KXLIB_API uint32_t GetKxComPortPath(uint32_t port, char* path, uint32_t pathSize, uint32_t* source) try {
    if (port < 1 || port > 4) return KXLIB_ERR_PORT_NUMBER;
    if (path == nullptr) return KXLIB_ERR_INVALID_PARAM;
    const KxPortMapping mapping = KxLookupPort(port, KxDefaultPortMapFiles());
    if (source != nullptr) *source = static_cast<uint32_t>(mapping.source);
    if (mapping.path.size() >= pathSize) {
        if (pathSize != 0) path[0] = '\0';
        return KXLIB_ERR_IF_BUFFER_TOO_SMALL;
    }
    std::memcpy(path, mapping.path.c_str(), mapping.path.size() + 1);
    return 0;
} catch (...) {
    return KxFailureOfException();
}
