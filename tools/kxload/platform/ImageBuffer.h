// The image buffer of kxload, as the system best provides it.
#pragma once

#include <cstdint>

namespace kxload {

// The 16 MiB image buffer, in huge pages where the system offers them: a
// short-lived process otherwise spends most of its time faulting in 4096
// small pages.  Holds kImageBufferSize bytes (image/HexImage.h).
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

}  // namespace kxload
