// The image buffer of kxload, as the system best provides it.
#pragma once

#include <cstdint>

namespace kxload {

// The 16 MiB image buffer (kImageBufferSize bytes, image/HexImage.h).  A
// read touches only the pages its file writes, and the system hands out the
// rest without ever storing into it; huge pages would turn each touched
// 64 KiB into 2 MiB.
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
