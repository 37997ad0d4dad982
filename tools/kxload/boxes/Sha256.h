// SHA-256 of a file, for the log that tells which program went into a box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kxload {

class Sha256 {
public:
    Sha256();
    void Add(const uint8_t* bytes, size_t size);
    // The digest as 64 lower-case hexadecimal digits; the object is used up.
    std::string HexDigest();

private:
    void Block(const uint8_t* block);

    uint32_t state_[8];
    uint8_t pending_[64];
    size_t pendingSize_ = 0;
    uint64_t totalBytes_ = 0;
};

// The SHA-256 of a file's bytes, or nothing when it cannot be read.
std::optional<std::string> FileSha256(const std::string& path);

}  // namespace kxload
