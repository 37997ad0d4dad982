// Reading a HEX file as the dialog does, for check and download.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/HexImage.h"
#include "tools/kxload/output/Json.h"

namespace kxload {

// The 16 MiB image buffer, in huge pages where the system offers them: a
// short-lived process otherwise spends most of its time faulting in 4096
// small pages.
class ImageBuffer {
public:
    ImageBuffer();
    ~ImageBuffer();
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;
    uint8_t* get() const { return bytes_; }

private:
    uint8_t* bytes_;
};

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

}  // namespace kxload
