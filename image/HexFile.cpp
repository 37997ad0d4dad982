// Reading a HEX file completely into memory, then decoding it.
#include "image/HexImage.h"
#include "image/HexMessages.h"
#include "image/platform/WholeFile.h"

namespace {

// Reads the whole file; on failure shows the message and returns false.
bool LoadFile(const std::string& path, WholeFile& content, HexReadObserver& observer) {
    const WholeFileFailure failure = ReadWholeFile(path, content);
    switch (failure.step) {
    case WholeFileFailure::None:
        return true;
    case WholeFileFailure::Open:
        observer.HexMessage(hexmsg::OpenFailed(hexmsg::kOpenFailed, failure.systemError));
        return false;
    case WholeFileFailure::Memory:
        observer.HexMessage(hexmsg::SourceMemory());
        return false;
    case WholeFileFailure::Read:
        observer.HexMessage(hexmsg::OpenFailed(hexmsg::kReadFailed, failure.systemError));
        return false;
    }
    return false;
}

}  // namespace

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
    if (path) {
        result.hexFilePath = *path;
        if (!LoadFile(*path, content, observer)) result.hexReadError = 1;
    }
    if (imageBuffer == nullptr || result.hexReadError != 0) {
        result.hexReadError = 1;
        observer.HexMessage(hexmsg::kInvalidPointer);
    } else {
        DecodeHexImage(content.bytes.get(), content.length, imageBuffer, imageBufferSize, result, observer);
    }
    result.downloadReady = 0;
    result.downloadBlock = -1;
    result.fitMessage = "";
}
