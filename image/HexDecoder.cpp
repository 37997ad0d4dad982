// Decoding of Intel HEX records into the image buffer.
#include <cstring>

#include "image/HexDecoderCheck.h"
#include "image/HexImage.h"
#include "image/HexMessages.h"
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

// One line of the content: its characters and where the next line starts.
struct LineSpan {
    size_t length;
    size_t next;
};

// A line ends at LF, a CR right before it belonging to the line end; the last
// line may lack its line end, and a CR ending the content is a cut CR LF.
LineSpan SplitLine(const uint8_t* content, size_t start, size_t end) {
    if (start >= end) return {0, end};
    const void* lf = std::memchr(content + start, '\n', end - start);
    size_t stop = lf ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - content) : end;
    size_t next = lf ? stop + 1 : end;
    if (stop > start && content[stop - 1] == '\r') --stop;
    return {stop - start, next};
}

enum class LineResult { Accepted, EndOfFile, FormatError, ChecksumError };

// Decodes one non-empty line; keeps the bases and the image fields of result.
class LineDecoder {
public:
    LineDecoder(uint8_t* image, uint32_t imageSize, HexReadResult& result)
        : image_(image), imageSize_(imageSize), result_(result) {}

    LineResult Decode(const uint8_t* line, size_t length) {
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
            if (!StoreData(count, offset, sum)) return LineResult::FormatError;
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

    // The common case, a well-formed data record with its line end, decoded
    // wide and committed whole.  False hands the line to Decode, which gives
    // the same result for every line this accepts; the image bytes stored
    // before a false are the same ones Decode stores again.
    bool DecodeDataLine(const uint8_t* content, size_t start, size_t end, size_t& next) {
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
        if (!hexrun::DecodeRun(line + 9, count, image_ + address, sum) || static_cast<uint8_t>(sum + checksum) != 0)
            return false;
        result_.imageByteCount += static_cast<uint32_t>(count);
        if (count != 0) {
            const auto first = static_cast<uint32_t>(address), last = static_cast<uint32_t>(address + count - 1);
            if (first < result_.imageMin) result_.imageMin = first;
            if (last > result_.imageMax) result_.imageMax = last;
        }
        next = start + length + lineEnd;
        return true;
    }

    size_t charactersLeft() const { return charactersLeft_; }
    uint8_t foundChecksum() const { return foundChecksum_; }
    uint8_t computedChecksum() const { return computedChecksum_; }

private:
    LineResult FormatErrorAt(size_t pos) {
        charactersLeft_ = length_ - pos;
        return LineResult::FormatError;
    }

    // Two hex digits; a bad digit or the line ending before them is a format
    // error counted from the bad digit or the line's end.
    bool ReadByte(uint8_t& value) {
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
    bool ReadPayload(uint8_t length, uint32_t& value, uint8_t& sum) {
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
    // that mixes both forms puts each record where its own form says.  The
    // start addresses are checked and dropped: the box starts a program at
    // its block's start.
    void SetBase(uint8_t type, uint32_t value) {
        if (type == kSegmentBase) {
            segmentBase_ = value;
            linearBase_ = 0;
        } else if (type == kLinearBase) {
            linearBase_ = value;
            segmentBase_ = 0;
        }
    }

    // 64 bits: bases and offset together can pass 4 GiB, which must not wrap
    // back into the image.
    uint64_t Base() const { return (uint64_t{linearBase_} << 16) + (uint64_t{segmentBase_} << 4); }

    bool StoreData(uint8_t count, uint32_t offset, uint8_t& sum) {
        uint64_t address = Base() + offset;
        for (unsigned i = 0; i < count; ++i, ++address) {
            uint8_t value;
            if (!ReadByte(value)) return false;
            sum = static_cast<uint8_t>(sum + value);
            ++result_.imageByteCount;
            if (address >= imageSize_) {
                FormatErrorAt(pos_);
                return false;
            }
            uint32_t a = static_cast<uint32_t>(address);
            image_[a] = value;
            if (a > result_.imageMax) result_.imageMax = a;
            if (a < result_.imageMin) result_.imageMin = a;
        }
        return true;
    }

    uint8_t* image_;
    uint32_t imageSize_;
    HexReadResult& result_;
    uint32_t segmentBase_ = 0;
    uint32_t linearBase_ = 0;
    const uint8_t* line_ = nullptr;
    size_t length_ = 0;
    size_t pos_ = 0;
    size_t charactersLeft_ = 0;
    uint8_t foundChecksum_ = 0;
    uint8_t computedChecksum_ = 0;
};

}  // namespace

int32_t HexDigitValue(int32_t character) {
    return kDigitValue[static_cast<uint8_t>(character)];
}

uint32_t HexLineLength(const uint8_t* content, uint32_t start, uint32_t end) {
    return static_cast<uint32_t>(SplitLine(content, start, end).length);
}

namespace {

void Decode(const uint8_t* content, size_t length, uint8_t* imageBuffer, uint32_t imageBufferSize,
            HexReadResult& result, HexReadObserver& observer, bool wide) {
    std::memset(imageBuffer, 0xFF, imageBufferSize);
    result.hexReadError = 0;
    result.imageMin = 0xFFFFFFFF;
    result.imageMax = 0;
    result.imageByteCount = 0;

    LineDecoder decoder(imageBuffer, imageBufferSize, result);
    for (size_t start = 0; start < length;) {
        if (wide && decoder.DecodeDataLine(content, start, length, start)) {
            observer.HexProgress(result.imageMin, result.imageMax, result.imageByteCount);
            continue;
        }
        LineSpan line = SplitLine(content, start, length);
        const uint8_t* text = content + start;
        start = line.next;
        if (line.length == 0) continue;  // blank lines carry nothing
        switch (decoder.Decode(text, line.length)) {
        case LineResult::Accepted:
            observer.HexProgress(result.imageMin, result.imageMax, result.imageByteCount);
            continue;
        case LineResult::EndOfFile:
            observer.HexProgress(result.imageMin, result.imageMax, result.imageByteCount);
            start = length;  // whatever follows the end record is not read
            continue;
        case LineResult::FormatError:
            result.hexReadError = 1;
            observer.HexMessage(hexmsg::LineFormat(decoder.charactersLeft()));
            return;
        case LineResult::ChecksumError:
            result.hexReadError = 1;
            observer.HexMessage(hexmsg::Checksum(decoder.foundChecksum(), decoder.computedChecksum()));
            return;
        }
    }

    if (result.imageMax >= kFirmwareAreaStart) {
        result.hexReadError = 1;
        observer.HexMessage(hexmsg::kFirmwareArea);
    } else {
        result.imageSize = result.imageMax - result.imageMin + 1;
    }
    observer.HexProgress(result.imageMin, result.imageMax, result.imageByteCount);
}

}  // namespace

void DecodeHexImage(const uint8_t* content, size_t length, uint8_t* imageBuffer,
                    uint32_t imageBufferSize, HexReadResult& result, HexReadObserver& observer) {
    Decode(content, length, imageBuffer, imageBufferSize, result, observer, true);
}

void DecodeHexImageLineByLine(const uint8_t* content, size_t length, uint8_t* imageBuffer,
                              uint32_t imageBufferSize, HexReadResult& result, HexReadObserver& observer) {
    Decode(content, length, imageBuffer, imageBufferSize, result, observer, false);
}
