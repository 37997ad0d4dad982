/*
 * Computes the download's CRC-16 bit by bit, without a lookup table: KxCrc16 starts from
 * kKxCrc16Initial and passes each byte in turn through KxCrc16Update.
 */
#include "kxlib/KxCrc16.h"

namespace {

constexpr uint16_t kPolynomial = 0x1021;

}  // namespace

uint16_t KxCrc16Update(uint16_t crc, uint8_t byte) {
    crc = static_cast<uint16_t>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit) {
        crc = (crc & 0x8000) != 0 ? static_cast<uint16_t>((crc << 1) ^ kPolynomial)
                                  : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

uint16_t KxCrc16(std::span<const uint8_t> bytes) {
    uint16_t crc = kKxCrc16Initial;
    for (const uint8_t byte : bytes) {
        crc = KxCrc16Update(crc, byte);
    }
    return crc;
}
