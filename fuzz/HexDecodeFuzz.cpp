// Feeds arbitrary content to the HEX decoder whole, to its line-by-line form,
// and in pieces as a file is read: all three must agree in every detail.  The
// image buffers are sized just past the firmware area, so the firmware
// warning and the out-of-image error are both reachable, and the sanitizers
// see any access beyond them.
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
           a.imageSize == b.imageSize && a.hexReadError == b.hexReadError &&
           a.bytesWrittenTwice == b.bytesWrittenTwice && a.lowestAddressWrittenTwice == b.lowestAddressWrittenTwice;
}

bool SameDecoding(const HexReadResult& a, const RecordingObserver& aSaw, const uint8_t* aImage,
                  const HexReadResult& b, const RecordingObserver& bSaw, const uint8_t* bImage) {
    return SameResult(a, b) && aSaw.messages == bSaw.messages && aSaw.progress == bSaw.progress &&
           aSaw.reports == bSaw.reports && std::memcmp(aImage, bImage, kFuzzImageSize) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<uint8_t[]> wide(new uint8_t[kFuzzImageSize]);
    static std::unique_ptr<uint8_t[]> narrow(new uint8_t[kFuzzImageSize]);
    static std::unique_ptr<uint8_t[]> pieces(new uint8_t[kFuzzImageSize]);
    // Pages that no record writes keep what the buffer held: the same in all three.
    for (uint8_t* image : {wide.get(), narrow.get(), pieces.get()}) std::memset(image, 0x5A, kFuzzImageSize);
    HexReadResult result, reference, inPieces;
    RecordingObserver observer, referenceObserver, piecesObserver;
    DecodeHexImage(data, size, wide.get(), kFuzzImageSize, result, observer);
    DecodeHexImageLineByLine(data, size, narrow.get(), kFuzzImageSize, reference, referenceObserver);
    // Seams anywhere: the piece size follows the input.
    DecodeHexImageInPieces(data, size, 1 + size % 61, pieces.get(), kFuzzImageSize, inPieces, piecesObserver);

    if (!SameDecoding(result, observer, wide.get(), reference, referenceObserver, narrow.get()) ||
        !SameDecoding(result, observer, wide.get(), inPieces, piecesObserver, pieces.get()))
        std::abort();

    // A failure always says so; a success leaves data in a range below the
    // firmware area, and fewer bytes written twice than were written at all.
    if ((result.hexReadError != 0) != !observer.messages.empty()) std::abort();
    if (result.hexReadError == 0) {
        if (!(result.imageByteCount > 0 && result.imageMin <= result.imageMax && result.imageMax < kFirmwareAreaStart))
            std::abort();
        if (result.bytesWrittenTwice >= result.imageByteCount) std::abort();
        if (result.bytesWrittenTwice != 0 && (result.lowestAddressWrittenTwice < result.imageMin ||
                                              result.lowestAddressWrittenTwice > result.imageMax))
            std::abort();
        // An image always fits a Flash 1 that spans exactly its range.
        MemoryBlockFit fit =
            FitMemoryBlock(result.imageMin, result.imageMax, {result.imageMin, result.imageMax, 0, 0, 0, 0});
        if (fit.downloadBlock != 0 || fit.downloadReady != 1) std::abort();
    }
    return 0;
}
