// Reading a HEX file completely into memory, then decoding it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <memory>
#include <new>

#include "image/HexImage.h"
#include "image/HexMessages.h"

namespace {

struct FileContent {
    std::unique_ptr<uint8_t[]> bytes;
    size_t length = 0;
};

enum class Loaded { Whole, FileFailed, NoMemory };

// Reads the file with one request of its size; the bytes actually read are the
// content.  On failure tells the observer.
Loaded LoadFile(const std::string& path, FileContent& content, HexReadObserver& observer) {
    // Non-blocking open: a FIFO without a writer must not hang the dialog.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        observer.HexFileFailed(path, HexFileFailure::Open, errno);
        return Loaded::FileFailed;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        int error = errno;
        ::close(fd);
        observer.HexFileFailed(path, HexFileFailure::Read, error);
        return Loaded::FileFailed;
    }
    // Content positions are 32-bit: a larger file cannot be taken in.
    uint64_t size = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
    if (size > std::numeric_limits<uint32_t>::max() ||
        !(content.bytes = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size ? size : 1]))) {
        ::close(fd);
        observer.HexMessage(hexmsg::SourceMemory());
        return Loaded::NoMemory;
    }
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, content.bytes.get() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            observer.HexFileFailed(path, HexFileFailure::Read, error);
            return Loaded::FileFailed;
        }
        if (n == 0) break;  // the file shrank meanwhile
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    content.length = got;
    return Loaded::Whole;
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
    FileContent content;  // a cancelled choice leaves it empty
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
