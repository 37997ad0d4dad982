/*
 * Turns a HEX read's outcome into report pieces: the reader's messages as one text, the image
 * bounds as JSON, and a warning when records overlapped.
 */
#include "tools/kxload/HexRead.h"

#include <cstdio>

namespace kxload {

std::string JoinHexMessages(const CollectingObserver& observer) {
    std::string joined;
    // Newlines go only between messages, so a single message has no trailing newline and no
    // messages give an empty string.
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

void WarnOfOverlaps(const HexReadResult& result, Report& report) {
    if (result.bytesWrittenTwice == 0) return;
    char message[160];
    std::snprintf(message, sizeof message,
                  "records overlap: %u bytes written twice (the later record wins), the lowest at 0x%06X",
                  result.bytesWrittenTwice, result.lowestAddressWrittenTwice);
    report.Warning(message);
}

}  // namespace kxload
