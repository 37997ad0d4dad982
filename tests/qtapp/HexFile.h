// Writes an Intel HEX file: data records of 16 bytes with extended linear
// address records where the upper address changes, an end record, CR LF.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

// Builds one record: a colon, then byte count, offset high and low byte, type, the data and a
// checksum, each as two uppercase hex digits, then CR LF; the checksum is the two's complement of
// the low byte of the sum of all bytes before it, e.g. the end record (type 1, no data) sums to 1
// and ends in FF.
inline std::string HexRecord(uint8_t type, uint16_t offset, const std::vector<uint8_t>& data) {
    std::string line = ":";
    unsigned sum = data.size() + (offset >> 8) + (offset & 0xFF) + type;
    char pair[3];
    auto put = [&](unsigned byte) {
        // The mask keeps every field to two digits, so passing the whole 16-bit offset puts only
        // its low byte.
        std::snprintf(pair, sizeof pair, "%02X", byte & 0xFF);
        line += pair;
    };
    put(data.size());
    put(offset >> 8);
    put(offset);
    put(type);
    for (uint8_t byte : data) {
        put(byte);
        sum += byte;
    }
    // When the sum's low byte is 0, 0x100 is masked in put to 00.
    put(0x100 - (sum & 0xFF));
    return line + "\r\n";
}

inline void WriteHexFile(const std::string& path, uint32_t address, const std::vector<uint8_t>& image) {
    std::ofstream file(path, std::ios::binary);
    // No shifted 32-bit address can reach 0xFFFFFFFF, so the first data record is always preceded
    // by an extended linear address record.
    uint32_t upper = 0xFFFFFFFF;
    for (size_t at = 0; at < image.size(); at += 16) {
        const uint32_t a = address + static_cast<uint32_t>(at);
        if (a >> 16 != upper) {
            upper = a >> 16;
            file << HexRecord(4, 0, {uint8_t(upper >> 8), uint8_t(upper)});
        }
        // The last record takes what is left: 1000 bytes give 62 records of 16 and one of 8.
        const size_t n = std::min<size_t>(16, image.size() - at);
        file << HexRecord(0, a & 0xFFFF, std::vector<uint8_t>(image.begin() + at, image.begin() + at + n));
    }
    file << HexRecord(1, 0, {});
}
