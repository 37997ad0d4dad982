#include "tools/kxload/HexRead.h"

#include <sys/mman.h>

#include <cstdlib>


namespace kxload {

ImageBuffer::ImageBuffer() {
    constexpr size_t kHugePage = 2 * 1024 * 1024;
    bytes_ = static_cast<uint8_t*>(std::aligned_alloc(kHugePage, kImageBufferSize));
    if (bytes_) ::madvise(bytes_, kImageBufferSize, MADV_HUGEPAGE);  // a hint; failure is harmless
}

ImageBuffer::~ImageBuffer() { std::free(bytes_); }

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
