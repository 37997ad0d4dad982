// KxInputFile on Windows: the UTF-8 path is opened by its UTF-16 name, so
// that any name the file system holds can be read.
#include "kxlib/platform/KxInputFile.h"

#include <windows.h>

#include "kxlib/platform/windows/KxWideText.h"

namespace {

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

KxInputFile::~KxInputFile() {
    if (AsHandle(handle_) != INVALID_HANDLE_VALUE) CloseHandle(AsHandle(handle_));
}

int KxInputFile::Open(const std::string& path) {
    // Others may read it meanwhile, but a program that writes it keeps it
    // from being read half-written.  A device or a pipe opens at once; Stat
    // then says that it is not a file.
    const HANDLE file = CreateFileW(KxWideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
    handle_ = reinterpret_cast<intptr_t>(file);
    return 0;
}

int KxInputFile::Stat() {
    // Only a file on a disk has a size to go by; a console, a printer port or
    // a pipe reads as empty.
    regular_ = false;
    size_ = 0;
    SetLastError(NO_ERROR);
    const DWORD type = GetFileType(AsHandle(handle_));
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return static_cast<int>(GetLastError());
    if (type != FILE_TYPE_DISK) return 0;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(AsHandle(handle_), &size)) return static_cast<int>(GetLastError());
    regular_ = true;
    size_ = size.QuadPart > 0 ? static_cast<uint64_t>(size.QuadPart) : 0;
    return 0;
}

long KxInputFile::Read(uint8_t* buffer, size_t size, int& error) {
    // Callers ask for pieces far below 4 GiB; a larger request reads part.
    const DWORD wanted = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!ReadFile(AsHandle(handle_), buffer, wanted, &got, nullptr)) {
        error = static_cast<int>(GetLastError());
        return -1;
    }
    return static_cast<long>(got);
}

bool KxFileIsMissing(int error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}
