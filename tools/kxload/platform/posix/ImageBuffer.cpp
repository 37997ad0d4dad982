/*
 * Allocates the image buffer at a page-aligned address, since madvise needs a page-aligned start,
 * and asks the kernel not to back it with huge pages; the destructor frees it.
 */
#include "tools/kxload/platform/ImageBuffer.h"

#include <sys/mman.h>

#include <cstdlib>

#include "image/HexImage.h"

namespace kxload {

ImageBuffer::ImageBuffer() {
    constexpr size_t kPage = 4096;
    bytes_ = static_cast<uint8_t*>(std::aligned_alloc(kPage, kImageBufferSize));
    if (bytes_) ::madvise(bytes_, kImageBufferSize, MADV_NOHUGEPAGE);  // a hint; failure is harmless
}

ImageBuffer::~ImageBuffer() { std::free(bytes_); }

}  // namespace kxload
