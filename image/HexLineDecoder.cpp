// Decoding of Intel HEX records into the image.
#include "image/HexLineDecoder.h"

#include "image/HexRun.h"

namespace {

using hexrun::kDigitValue;

enum RecordType : uint8_t {
    kData = 0x00,
    kEndOfFile = 0x01,
    kSegmentBase = 0x02,
    kStartSegment = 0x03,
    kLinearBase = 0x04,
    kStartLinear = 0x05,
};

// The address records and the length of their fixed payload; 0 for the other
// types, which carry no payload here.
constexpr uint8_t AddressPayloadLength(uint8_t type) {
    switch (type) {
    case kSegmentBase:
    case kLinearBase:
        return 2;
    case kStartSegment:
    case kStartLinear:
        return 4;
    default:
        return 0;
    }
}

}  // namespace

LineResult HexLineDecoder::Decode(const uint8_t* line, size_t length) {
    line_ = line;
    length_ = length;
    pos_ = 1;
    if (line[0] != ':') return FormatErrorAt(0);

    uint8_t count, offsetHigh, offsetLow, type;
    if (!ReadByte(count) || !ReadByte(offsetHigh) || !ReadByte(offsetLow) || !ReadByte(type))
        return LineResult::FormatError;
    uint8_t sum = static_cast<uint8_t>(count + offsetHigh + offsetLow + type);
    uint32_t offset = static_cast<uint32_t>(offsetHigh) << 8 | offsetLow;

    if (type == kData) {
        if (const LineResult stored = StoreData(count, offset, sum); stored != LineResult::Accepted) return stored;
    } else if (const uint8_t payloadLength = AddressPayloadLength(type)) {
        if (count != payloadLength) return FormatErrorAt(pos_);
        uint32_t value;
        if (!ReadPayload(payloadLength, value, sum)) return LineResult::FormatError;
        SetBase(type, value);
    }  // the end record and unknown types carry no payload here

    uint8_t checksum;
    if (!ReadByte(checksum)) return LineResult::FormatError;
    uint8_t expected = static_cast<uint8_t>(-sum);
    if (checksum != expected) {
        foundChecksum_ = checksum;
        computedChecksum_ = expected;
        return LineResult::ChecksumError;
    }
    if (pos_ != length_) return FormatErrorAt(pos_);
    return type == kEndOfFile ? LineResult::EndOfFile : LineResult::Accepted;
}

bool HexLineDecoder::DecodeDataLine(const uint8_t* content, size_t start, size_t end, size_t& next) {
    const uint8_t* line = content + start;
    size_t available = end - start;
    uint32_t header;  // count, offset high, offset low, type from the low byte up
    if (available < 12 || line[0] != ':' || !hexrun::DecodeEight(line + 1, header) || header >> 24 != kData)
        return false;
    const size_t count = header & 0xFF;
    const size_t length = 11 + 2 * count;
    if (available <= length) return false;
    size_t lineEnd;
    if (line[length] == '\n')
        lineEnd = 1;
    else if (line[length] == '\r' && available > length + 1 && line[length + 1] == '\n')
        lineEnd = 2;
    else
        return false;
    const uint64_t address = Base() + ((header >> 8 & 0xFF) << 8 | (header >> 16 & 0xFF));
    uint8_t checksum;
    if (address + count > imageSize_ || !hexrun::DecodePair(line + length - 2, checksum)) return false;
    uint32_t sum = (header & 0xFF) + (header >> 8 & 0xFF) + (header >> 16 & 0xFF);
    uint8_t bytes[256];
    if (!hexrun::DecodeRun(line + 9, count, bytes, sum) || static_cast<uint8_t>(sum + checksum) != 0) return false;
    if (count != 0) {
        const auto first = static_cast<uint32_t>(address);
        if (!pages_.Store(first, bytes, static_cast<uint32_t>(count))) return false;
        TakeRange(first, first + static_cast<uint32_t>(count) - 1);
    }
    result_.imageByteCount += static_cast<uint32_t>(count);
    next = start + length + lineEnd;
    return true;
}

LineResult HexLineDecoder::FormatErrorAt(size_t pos) {
    charactersLeft_ = length_ - pos;
    return LineResult::FormatError;
}

// Two hex digits; a bad digit or the line ending before them is a format
// error counted from the bad digit or the line's end.
bool HexLineDecoder::ReadByte(uint8_t& value) {
    if (pos_ + 2 <= length_) {
        int high = kDigitValue[line_[pos_]];
        int low = kDigitValue[line_[pos_ + 1]];
        if ((high | low) >= 0) {
            value = static_cast<uint8_t>(high << 4 | low);
            pos_ += 2;
            return true;
        }
        FormatErrorAt(high < 0 ? pos_ : pos_ + 1);
        return false;
    }
    FormatErrorAt(pos_ < length_ && kDigitValue[line_[pos_]] < 0 ? pos_ : length_);
    return false;
}

// A big-endian payload of length bytes, each added to sum.
bool HexLineDecoder::ReadPayload(uint8_t length, uint32_t& value, uint8_t& sum) {
    value = 0;
    for (uint8_t i = 0; i < length; ++i) {
        uint8_t byte;
        if (!ReadByte(byte)) return false;
        sum = static_cast<uint8_t>(sum + byte);
        value = value << 8 | byte;
    }
    return true;
}

// A segment base replaces a linear one and the other way round, so a file
// that mixes both forms puts each record where its own form says.  The start
// addresses are checked and dropped: the box starts a program at its block's
// start.
void HexLineDecoder::SetBase(uint8_t type, uint32_t value) {
    if (type == kSegmentBase) {
        segmentBase_ = value;
        linearBase_ = 0;
    } else if (type == kLinearBase) {
        linearBase_ = value;
        segmentBase_ = 0;
    }
}

// 64 bits: bases and offset together can pass 4 GiB, which must not wrap back
// into the image.
uint64_t HexLineDecoder::Base() const {
    return (uint64_t{linearBase_} << 16) + (uint64_t{segmentBase_} << 4);
}

LineResult HexLineDecoder::StoreData(uint8_t count, uint32_t offset, uint8_t& sum) {
    uint64_t address = Base() + offset;
    for (unsigned i = 0; i < count; ++i, ++address) {
        uint8_t value;
        if (!ReadByte(value)) return LineResult::FormatError;
        sum = static_cast<uint8_t>(sum + value);
        ++result_.imageByteCount;
        if (address >= imageSize_) return FormatErrorAt(pos_);
        const auto a = static_cast<uint32_t>(address);
        if (!pages_.Store(a, &value, 1)) return LineResult::NoMemory;
        TakeRange(a, a);
    }
    return LineResult::Accepted;
}

void HexLineDecoder::TakeRange(uint32_t first, uint32_t last) {
    if (first < result_.imageMin) result_.imageMin = first;
    if (last > result_.imageMax) result_.imageMax = last;
}
