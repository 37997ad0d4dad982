// Reading a HEX file as the dialog does, for check and download.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/HexImage.h"
#include "tools/kxload/output/Json.h"
#include "tools/kxload/output/Report.h"
#include "tools/kxload/platform/ImageBuffer.h"

namespace kxload {

// Keeps the reader's messages; progress is not shown.
class CollectingObserver : public HexReadObserver {
public:
    void HexMessage(const std::string& text) override { messages.push_back(text); }
    void HexProgress(uint32_t, uint32_t, uint32_t) override {}
    std::vector<std::string> messages;
};

// The messages joined by newlines (Windows-1252, as the reader wrote them).
std::string JoinHexMessages(const CollectingObserver& observer);

// {"min": ..., "max": ..., "size": ..., "byteCount": ...} of a read image.
JsonObject ImageJson(const HexReadResult& result);

// After a good read: a warning when records overlap, with the number of bytes
// written twice and the lowest address that was.
void WarnOfOverlaps(const HexReadResult& result, Report& report);

}  // namespace kxload
