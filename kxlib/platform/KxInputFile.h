// Reading a file that someone else chose: the open never waits (a FIFO
// without a writer, a device), and the content comes in pieces of bounded
// size, so that reading costs what the file holds and never more than the
// caller allows.  The system calls live in <system>/KxInputFile.cpp beside
// this folder; the piece loop below is the same everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class KxInputFile {
public:
    KxInputFile() = default;
    ~KxInputFile();
    KxInputFile(const KxInputFile&) = delete;
    KxInputFile& operator=(const KxInputFile&) = delete;

    // Opens the UTF-8 path for reading without waiting; links are followed.
    // 0, or the system's error number.
    int Open(const std::string& path);
    // Looks at the open file: whether it is a regular file, and the size the
    // system gives (0 for a FIFO or a device).  0, or the system's error number.
    int Stat();
    bool IsRegular() const { return regular_; }
    uint64_t Size() const { return size_; }
    // Up to size bytes into buffer, retried when a signal interrupts.  The
    // count read (0 at the end), or -1 with the system's error number in error.
    long Read(uint8_t* buffer, size_t size, int& error);

private:
    intptr_t handle_ = -1;  // the file descriptor, or the Windows HANDLE
    bool regular_ = false;
    uint64_t size_ = 0;
};

// Whether an error number of Open says that the file is not there.
bool KxFileIsMissing(int error);

// Reads at most limit bytes of file in pieces of up to pieceSize bytes into
// buffer, handing each piece to take(bytes, count), which returns false to
// stop early.  0, or the system's error number of a failed read.
template <typename Take>
int KxReadPieces(KxInputFile& file, uint64_t limit, uint8_t* buffer, size_t pieceSize, Take&& take) {
    for (uint64_t done = 0; done < limit;) {
        const size_t wanted = limit - done < pieceSize ? static_cast<size_t>(limit - done) : pieceSize;
        int error = 0;
        const long got = file.Read(buffer, wanted, error);
        if (got < 0) return error;
        if (got == 0) break;  // the file shrank meanwhile: what is there is the content
        done += static_cast<uint64_t>(got);
        if (!take(static_cast<const uint8_t*>(buffer), static_cast<size_t>(got))) break;
    }
    return 0;
}
