// Reading a HEX file completely into memory, then decoding it.
#include "image/HexImage.h"
#include "image/HexMessages.h"
#include "image/platform/WholeFile.h"

namespace {

enum class Loaded { Whole, FileFailed, NoMemory };

// Reads the whole file; on failure tells the observer.
Loaded LoadFile(const std::string& path, WholeFile& content, HexReadObserver& observer) {
    const WholeFileFailure failure = ReadWholeFile(path, content);
    switch (failure.step) {
    case WholeFileFailure::None:
        return Loaded::Whole;
    case WholeFileFailure::Open:
        observer.HexFileFailed(path, HexFileFailure::Open, failure.systemError);
        return Loaded::FileFailed;
    case WholeFileFailure::Memory:
        observer.HexMessage(hexmsg::SourceMemory());
        return Loaded::NoMemory;
    case WholeFileFailure::Read:
        observer.HexFileFailed(path, HexFileFailure::Read, failure.systemError);
        return Loaded::FileFailed;
    }
    return Loaded::FileFailed;
}

}  // namespace

void HexReadObserver::HexFileFailed(const std::string&, HexFileFailure failure, int systemError) {
    HexMessage(hexmsg::OpenFailed(failure == HexFileFailure::Open ? hexmsg::kOpenFailed : hexmsg::kReadFailed,
                                  systemError));
    HexMessage(hexmsg::kInvalidPointer);
}

void ResetHexRead(HexReadResult& result) {
    result.hexReadError = 0;
    result.imageMin = 0;
    result.imageMax = 0;
    result.imageByteCount = 0;
    result.hexFilePath.clear();
}

void ReadHexImage(const std::optional<std::string>& path, uint8_t* imageBuffer,
                  uint32_t imageBufferSize, HexReadResult& result, HexReadObserver& observer) {
    ResetHexRead(result);
    WholeFile content;  // a cancelled choice leaves it empty
    Loaded loaded = Loaded::Whole;
    if (path) {
        result.hexFilePath = *path;
        loaded = LoadFile(*path, content, observer);
        if (loaded != Loaded::Whole) result.hexReadError = 1;
    }
    if (imageBuffer == nullptr || result.hexReadError != 0) {
        result.hexReadError = 1;
        // After a file that failed, HexFileFailed has said all there is to say.
        if (loaded != Loaded::FileFailed) observer.HexMessage(hexmsg::kInvalidPointer);
    } else {
        DecodeHexImage(content.bytes.get(), content.length, imageBuffer, imageBufferSize, result, observer);
    }
    result.downloadReady = 0;
    result.downloadBlock = -1;
    result.fitMessage = "";
}
