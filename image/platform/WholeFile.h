// Reading a whole file into memory, as the HEX reader takes it in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

struct WholeFile {
    std::unique_ptr<uint8_t[]> bytes;
    size_t length = 0;  // the bytes actually read
};

// Which step failed, with the system's error code where there is one.
struct WholeFileFailure {
    enum Step { None, Open, Memory, Read } step = None;
    int systemError = 0;
};

// Opens the file named by the UTF-8 path for reading (an existing file only,
// not shared while it is read, never waiting for a writer), takes its size,
// allocates that much and reads it with as few requests as the system allows.
// Files of 4 GiB and more count as out of memory: content positions are
// 32-bit.
WholeFileFailure ReadWholeFile(const std::string& path, WholeFile& content);
