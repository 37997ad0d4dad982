#include "tools/kxload/platform/ImageBuffer.h"

#include <windows.h>

#include "image/HexImage.h"

namespace kxload {

// Committed pages come zeroed and are taken from the system only when first
// touched; large pages would need a privilege that users do not have.
ImageBuffer::ImageBuffer()
    : bytes_(static_cast<uint8_t*>(VirtualAlloc(nullptr, kImageBufferSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE))) {}

ImageBuffer::~ImageBuffer() {
    if (bytes_ != nullptr) VirtualFree(bytes_, 0, MEM_RELEASE);
}

}  // namespace kxload
