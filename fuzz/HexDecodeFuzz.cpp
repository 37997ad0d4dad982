// Feeds arbitrary content to the HEX decoder.  The image buffer is sized just
// past the firmware area, so the firmware warning and the out-of-image error
// are both reachable, and the sanitizers see any access beyond it.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "image/HexImage.h"

namespace {

constexpr uint32_t kFuzzImageSize = kFirmwareAreaStart + 0x10;

class CheckingObserver : public HexReadObserver {
public:
    void HexMessage(const std::string& text) override {
        if (text.empty()) std::abort();
        ++messages;
    }
    void HexProgress(uint32_t imageMin, uint32_t imageMax, uint32_t) override {
        if (imageMin != 0xFFFFFFFF && (imageMin > imageMax || imageMax >= kFuzzImageSize)) std::abort();
    }
    int messages = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<uint8_t[]> image(new uint8_t[kFuzzImageSize]);
    HexReadResult result;
    CheckingObserver observer;
    DecodeHexImage(data, size, image.get(), kFuzzImageSize, result, observer);

    // A failure always says so; a success leaves a range below the firmware
    // area, or nothing at all.
    if ((result.hexReadError != 0) != (observer.messages > 0)) std::abort();
    if (result.hexReadError == 0) {
        bool nothing = result.imageByteCount == 0 && result.imageMin == 0xFFFFFFFF && result.imageMax == 0;
        if (!nothing && !(result.imageMin <= result.imageMax && result.imageMax < kFirmwareAreaStart)) std::abort();
        // An image always fits a Flash 1 that spans exactly its range.
        MemoryBlockFit fit =
            FitMemoryBlock(result.imageMin, result.imageMax, {result.imageMin, result.imageMax, 0, 0, 0, 0});
        if (fit.downloadBlock != 0 || fit.downloadReady != 1) std::abort();
    }
    return 0;
}
