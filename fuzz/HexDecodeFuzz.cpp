// Feeds arbitrary content to the HEX decoder, and to its line-by-line form,
// which must agree in every detail.  The image buffers are sized just past the
// firmware area, so the firmware warning and the out-of-image error are both
// reachable, and the sanitizers see any access beyond them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "image/HexDecoderCheck.h"
#include "image/HexImage.h"

namespace {

constexpr uint32_t kFuzzImageSize = kFirmwareAreaStart + 0x10;

// Keeps the messages and a running digest of the progress reports.
class RecordingObserver : public HexReadObserver {
public:
    void HexMessage(const std::string& text) override {
        if (text.empty()) std::abort();
        messages += text + '\n';
    }
    void HexProgress(uint32_t imageMin, uint32_t imageMax, uint32_t imageByteCount) override {
        if (imageMin != 0xFFFFFFFF && (imageMin > imageMax || imageMax >= kFuzzImageSize)) std::abort();
        progress = (progress * 1000003) ^ imageMin;
        progress = (progress * 1000003) ^ imageMax;
        progress = (progress * 1000003) ^ imageByteCount;
        ++reports;
    }
    std::string messages;
    uint64_t progress = 0;
    uint64_t reports = 0;
};

bool SameResult(const HexReadResult& a, const HexReadResult& b) {
    return a.imageMin == b.imageMin && a.imageMax == b.imageMax && a.imageByteCount == b.imageByteCount &&
           a.imageSize == b.imageSize && a.hexReadError == b.hexReadError;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<uint8_t[]> wide(new uint8_t[kFuzzImageSize]);
    static std::unique_ptr<uint8_t[]> narrow(new uint8_t[kFuzzImageSize]);
    HexReadResult result, reference;
    RecordingObserver observer, referenceObserver;
    DecodeHexImage(data, size, wide.get(), kFuzzImageSize, result, observer);
    DecodeHexImageLineByLine(data, size, narrow.get(), kFuzzImageSize, reference, referenceObserver);

    if (!SameResult(result, reference) || observer.messages != referenceObserver.messages ||
        observer.progress != referenceObserver.progress || observer.reports != referenceObserver.reports ||
        std::memcmp(wide.get(), narrow.get(), kFuzzImageSize) != 0)
        std::abort();

    // A failure always says so; a success leaves a range below the firmware
    // area, or nothing at all.
    if ((result.hexReadError != 0) != !observer.messages.empty()) std::abort();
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
