// ReadKxHexFile: the window's HEX reader and fit behind the C interface, so
// that programs in other languages read files exactly as the loader does.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "image/HexImage.h"
#include "kxlib/KxLib.h"

namespace {

// Collects the reader's messages, one per line, and ignores progress reports.
class JoiningObserver : public HexReadObserver {
public:
    void HexMessage(const std::string& text) override { joined += (joined.empty() ? "" : "\n") + text; }
    void HexProgress(uint32_t, uint32_t, uint32_t) override {}
    std::string joined;
};

// Little-endian 24-bit value: the bytes 00 10 02 give 0x021000.
uint32_t Le24(const uint8_t* bytes) { return bytes[0] | bytes[1] << 8 | bytes[2] << 16; }

// Reads six addresses from the first 18 bytes of the 30-byte layout.
MemoryBlockAddresses ProgramBlocks(const uint8_t* layout) {
    return {Le24(layout), Le24(layout + 3), Le24(layout + 6), Le24(layout + 9), Le24(layout + 12), Le24(layout + 15)};
}

// Copies at most size - 1 bytes and always terminates. For example, "abcdef" with size 4 gives
// "abc". A null target or size 0 writes nothing.
void CopyCut(const std::string& text, char* target, uint32_t size) {
    if (target == nullptr || size == 0) return;
    const size_t length = std::min<size_t>(text.size(), size - 1);
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

void TakeResult(const HexReadResult& read, KxHexImageInfo& info) {
    info.readError = read.hexReadError;
    info.imageMin = read.imageMin;
    info.imageMax = read.imageMax;
    info.imageSize = read.imageSize;
    info.imageByteCount = read.imageByteCount;
    info.downloadBlock = read.downloadBlock;
    info.downloadReady = read.downloadReady != 0 ? 1u : 0u;
    CopyCut(read.fitMessage, info.fitMessage, sizeof info.fitMessage);
}

}  // namespace

extern "C" KXLIB_API uint32_t ReadKxHexFile(const char* path, const uint8_t* layout, uint8_t* image,
                                            uint32_t imageBufferSize, KxHexImageInfo* info, char* messages,
                                            uint32_t messagesSize) {
    // `info` and `messages` are reset before any later failure, so the caller never reads stale
    // values.
    if (path == nullptr || image == nullptr || info == nullptr) return KXLIB_ERR_INVALID_PARAM;
    *info = KxHexImageInfo{};
    CopyCut("", messages, messagesSize);
    // The reader fills its own kImageBufferSize buffer, whatever imageBufferSize is. Only the
    // written range is copied out.
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kImageBufferSize]);
    if (!buffer) return KXLIB_ERR_NO_MEMORY;

    HexReadResult read;
    JoiningObserver observer;
    try {
        ReadHexImage(std::string(path), buffer.get(), kImageBufferSize, read, observer);
    } catch (...) {  // the reader throws only when memory runs out
        return KXLIB_ERR_NO_MEMORY;
    }
    if (read.hexReadError == 0 && layout != nullptr) FitHexImage(read, ProgramBlocks(layout));
    TakeResult(read, *info);
    CopyCut(observer.joined, messages, messagesSize);
    // A file without a data byte has no range to copy.
    if (read.hexReadError != 0 || read.imageMin > read.imageMax || read.imageMax >= kImageBufferSize) return 0;
    // With imageMin 0x100 and imageMax 0x1FF, 256 bytes are copied, and image[0] holds address
    // 0x100.
    const uint32_t length = read.imageMax - read.imageMin + 1;
    if (length > imageBufferSize) return KXLIB_ERR_IF_BUFFER_TOO_SMALL;
    std::memcpy(image, buffer.get() + read.imageMin, length);
    return 0;
}
