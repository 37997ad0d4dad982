#include "tools/kxload/HexRead.h"

namespace kxload {

std::string JoinHexMessages(const CollectingObserver& observer) {
    std::string joined;
    for (const std::string& message : observer.messages) joined += (joined.empty() ? "" : "\n") + message;
    return joined;
}

}  // namespace kxload
