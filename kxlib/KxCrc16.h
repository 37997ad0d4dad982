// The CRC-16 of the program download: polynomial 0x1021, initial value
// 0xFFFF, most significant bit first, no reflection, no final XOR.  Internal.
#pragma once

#include <cstdint>
#include <span>

constexpr uint16_t kKxCrc16Initial = 0xFFFF;

// Takes one more byte into the CRC.
uint16_t KxCrc16Update(uint16_t crc, uint8_t byte);

// The CRC of a run of bytes, from the initial value.
uint16_t KxCrc16(std::span<const uint8_t> bytes);
