// One line of a HEX file: its record decoded into the image, the address
// bases kept from line to line.
#pragma once

#include <cstddef>
#include <cstdint>

#include "image/HexImage.h"
#include "image/ImagePages.h"

// The longest line a record can have: a colon, then count, offset, type, 255
// data bytes and checksum as digit pairs.  The decoder never looks further
// into a line: a longer one fails at the first character after its checksum,
// and only its length counts from there on.
constexpr size_t kLongestRecordLine = 1 + 2 * (1 + 2 + 1 + 255 + 1);

enum class LineResult { Accepted, EndOfFile, FormatError, ChecksumError, NoMemory };

class HexLineDecoder {
public:
    HexLineDecoder(ImagePages& pages, uint32_t imageSize, HexReadResult& result)
        : pages_(pages), imageSize_(imageSize), result_(result) {}

    // Decodes one non-empty line of length characters, its line end left
    // out.  Only the first kLongestRecordLine characters need to be there.
    LineResult Decode(const uint8_t* line, size_t length);

    // The common case, a well-formed data record followed by its line end
    // within content[start, end), decoded wide and committed whole; next is
    // set to the start of the following line.  False leaves everything as it
    // was and hands the line to Decode, which gives the same result for every
    // line this accepts.
    bool DecodeDataLine(const uint8_t* content, size_t start, size_t end, size_t& next);

    // After a FormatError: the characters of the line from the point of the
    // error to its end.  After a ChecksumError: the checksum found and the
    // one computed.
    size_t charactersLeft() const { return charactersLeft_; }
    uint8_t foundChecksum() const { return foundChecksum_; }
    uint8_t computedChecksum() const { return computedChecksum_; }

private:
    LineResult FormatErrorAt(size_t pos);
    bool ReadByte(uint8_t& value);
    bool ReadPayload(uint8_t length, uint32_t& value, uint8_t& sum);
    void SetBase(uint8_t type, uint32_t value);
    uint64_t Base() const;
    LineResult StoreData(uint8_t count, uint32_t offset, uint8_t& sum);
    void TakeRange(uint32_t first, uint32_t last);

    ImagePages& pages_;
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
