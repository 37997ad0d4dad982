// Hexadecimal digits: the digit table, and decoding of a run of digit pairs
// into bytes, sixteen characters at a time where the processor allows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace hexrun {

inline constexpr std::array<int8_t, 256> kDigitValue = [] {
    std::array<int8_t, 256> table{};
    table.fill(-1);
    for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<int8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) table[c] = static_cast<int8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) table[c] = static_cast<int8_t>(c - 'a' + 10);
    return table;
}();

// One byte from two digits; false (value untouched) for a non-digit.
inline bool DecodePair(const uint8_t* src, uint8_t& value) {
    int high = kDigitValue[src[0]];
    int low = kDigitValue[src[1]];
    if ((high | low) < 0) return false;
    value = static_cast<uint8_t>(high << 4 | low);
    return true;
}

#if defined(__SSE2__)
// Decodes the digits in c: returns 16-bit lanes each holding one byte (the
// pair's first digit as high nibble); bit i of valid is set when character i
// is a digit.
inline __m128i DecodeLanes(__m128i c, int& valid) {
    const __m128i digit = _mm_sub_epi8(c, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    const __m128i letter = _mm_sub_epi8(_mm_or_si128(c, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    valid = _mm_movemask_epi8(_mm_or_si128(isDigit, isLetter));
    const __m128i value = _mm_or_si128(_mm_and_si128(isDigit, digit),
                                       _mm_andnot_si128(isDigit, _mm_add_epi8(letter, _mm_set1_epi8(10))));
    const __m128i high = _mm_slli_epi16(_mm_and_si128(value, _mm_set1_epi16(0x00FF)), 4);
    return _mm_or_si128(high, _mm_srli_epi16(value, 8));
}

// Sixteen digits into eight bytes at dst, their sum added to sum; nothing is
// stored when any character is not a digit.
inline bool DecodeSixteen(const uint8_t* src, uint8_t* dst, uint32_t& sum) {
    int valid;
    const __m128i bytes = DecodeLanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src)), valid);
    if (valid != 0xFFFF) return false;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(bytes, bytes));
    const __m128i sums = _mm_sad_epu8(bytes, _mm_setzero_si128());
    sum += static_cast<uint32_t>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    return true;
}

// Eight digits into four bytes, the first in the low byte of value.
inline bool DecodeEight(const uint8_t* src, uint32_t& value) {
    int valid;
    const __m128i bytes = DecodeLanes(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src)), valid);
    value = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(bytes, bytes)));
    return (valid & 0xFF) == 0xFF;
}
#else
inline bool DecodeSixteen(const uint8_t* src, uint8_t* dst, uint32_t& sum) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i)
        if (!DecodePair(src + 2 * i, bytes[i])) return false;
    for (uint8_t b : bytes) sum += b;
    std::memcpy(dst, bytes, sizeof bytes);
    return true;
}

inline bool DecodeEight(const uint8_t* src, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t byte;
        if (!DecodePair(src + 2 * i, byte)) return false;
        value |= uint32_t{byte} << 8 * i;
    }
    return true;
}
#endif

// count bytes from 2 * count digits at src into dst, their sum added to sum.
// On a non-digit returns false; the bytes before it may have been stored.
inline bool DecodeRun(const uint8_t* src, size_t count, uint8_t* dst, uint32_t& sum) {
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
        if (!DecodeSixteen(src + 2 * i, dst + i, sum)) return false;
    for (; i < count; ++i) {
        if (!DecodePair(src + 2 * i, dst[i])) return false;
        sum += dst[i];
    }
    return true;
}

}  // namespace hexrun
