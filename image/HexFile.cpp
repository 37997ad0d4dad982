// Reading a HEX file in pieces and decoding each as it comes.
#include <memory>
#include <new>

#include "image/HexContentDecoder.h"
#include "image/HexImage.h"
#include "image/HexMessages.h"
#include "kxlib/platform/KxInputFile.h"

namespace {

// What is read at a time: large enough that the calls do not count, small
// enough that the memory does not.
constexpr size_t kPieceSize = 64 * 1024;

// Opens the file and looks at it; on failure tells the observer and returns false.
bool OpenFile(const std::string& path, KxInputFile& file, HexReadObserver& observer) {
    if (const int error = file.Open(path); error != 0) {
        observer.HexFileFailed(path, HexFileFailure::Open, error);
        return false;
    }
    if (const int error = file.Stat(); error != 0) {
        observer.HexFileFailed(path, HexFileFailure::Read, error);
        return false;
    }
    return true;
}

enum class Pieces { Read, FileFailed, NoMemory };

// Reads as many bytes as the file's size says, piece by piece into the
// decoder, until it has seen enough.  The decoder's own failures it reports
// itself; a failed read goes to the observer.
Pieces ReadPieces(const std::string& path, KxInputFile& file, HexContentDecoder& decoder,
                  HexReadObserver& observer) {
    const std::unique_ptr<uint8_t[]> piece(new (std::nothrow) uint8_t[kPieceSize]);
    if (!piece) {
        observer.HexMessage(hexmsg::SourceMemory());
        return Pieces::NoMemory;
    }
    const int error = KxReadPieces(file, file.Size(), piece.get(), kPieceSize,
                                   [&](const uint8_t* bytes, size_t count) { return decoder.Take(bytes, count); });
    if (error != 0) {
        observer.HexFileFailed(path, HexFileFailure::Read, error);
        return Pieces::FileFailed;
    }
    return Pieces::Read;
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
    result.bytesWrittenTwice = 0;
    result.lowestAddressWrittenTwice = 0;
    result.hexFilePath.clear();
}

void ReadHexImage(const std::optional<std::string>& path, uint8_t* imageBuffer,
                  uint32_t imageBufferSize, HexReadResult& result, HexReadObserver& observer) {
    ResetHexRead(result);
    result.downloadReady = 0;
    result.downloadBlock = -1;
    result.fitMessage = "";
    if (!path) {
        result.hexReadError = 1;  // nothing chosen, nothing read: not worth a message
        return;
    }
    result.hexFilePath = *path;
    KxInputFile file;
    if (!OpenFile(*path, file, observer)) {
        result.hexReadError = 1;  // HexFileFailed has said all there is to say
        return;
    }
    if (file.Size() > kLargestHexFile) {
        observer.HexMessage(hexmsg::kTooLarge);
        result.hexReadError = 1;
        return;
    }
    if (imageBuffer == nullptr) {
        result.hexReadError = 1;
        observer.HexMessage(hexmsg::kInvalidPointer);
        return;
    }
    HexContentDecoder decoder(imageBuffer, imageBufferSize, result, observer);
    switch (ReadPieces(*path, file, decoder, observer)) {
    case Pieces::Read:
        decoder.Finish();
        return;
    case Pieces::NoMemory:
        observer.HexMessage(hexmsg::kInvalidPointer);
        break;
    case Pieces::FileFailed:
        break;
    }
    result.hexReadError = 1;
}
