#include "tools/kxload/HexRead.h"

namespace kxload {

std::string JoinHexMessages(const CollectingObserver& observer) {
    std::string joined;
    for (const std::string& message : observer.messages) joined += (joined.empty() ? "" : "\n") + message;
    return joined;
}

JsonObject ImageJson(const HexReadResult& result) {
    return JsonObject()
        .Number("min", result.imageMin)
        .Number("max", result.imageMax)
        .Number("size", result.imageSize)
        .Number("byteCount", result.imageByteCount);
}

}  // namespace kxload
