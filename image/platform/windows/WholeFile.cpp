// Files on Windows: the UTF-8 path is opened by its UTF-16 name, so that any
// name the file system holds can be read.
#include "image/platform/WholeFile.h"

#include <windows.h>

#include <limits>
#include <new>

#include "kxlib/platform/windows/KxWideText.h"

// Returns a failure only with the step and the system code; on success content.length may be less
// than the size taken.
WholeFileFailure ReadWholeFile(const std::string& path, WholeFile& content) {
    // Share mode 0 keeps other openers out while the file is read, and OPEN_EXISTING fails on a
    // missing file instead of creating one.
    HANDLE file = CreateFileW(KxWideFromUtf8(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    // GetLastError gives a DWORD, cast to int to fit systemError.
    if (file == INVALID_HANDLE_VALUE) return {WholeFileFailure::Open, static_cast<int>(GetLastError())};
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        return {WholeFileFailure::Read, static_cast<int>(error)};
    }
    const uint64_t bytes = size.QuadPart > 0 ? static_cast<uint64_t>(size.QuadPart) : 0;
    // A size above the 32-bit maximum is reported as Memory with no system code, just like a
    // failed allocation.
    if (bytes > std::numeric_limits<uint32_t>::max() ||
        !(content.bytes = std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes ? bytes : 1]))) {
        CloseHandle(file);
        return {WholeFileFailure::Memory, 0};
    }
    uint64_t got = 0;
    while (got < bytes) {
        DWORD n = 0;
        // Each request asks for all the bytes still missing, and the cast to DWORD cannot cut it
        // short because bytes fits in 32 bits.
        if (!ReadFile(file, content.bytes.get() + got, static_cast<DWORD>(bytes - got), &n, nullptr)) {
            const DWORD error = GetLastError();
            CloseHandle(file);
            return {WholeFileFailure::Read, static_cast<int>(error)};
        }
        if (n == 0) break;  // the file shrank meanwhile
        got += n;
    }
    CloseHandle(file);
    // When the file shrank, the buffer past got is left unset.
    content.length = static_cast<size_t>(got);
    return {};
}
