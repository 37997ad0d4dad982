// Splitting HEX content into lines, decoding them into the image, and the
// tests a whole image must pass.
#include <cstring>

#include "image/HexContentDecoder.h"
#include "image/HexDecoderCheck.h"
#include "image/HexImage.h"
#include "image/HexMessages.h"
#include "image/HexRun.h"

namespace {

// One line of the content: its characters and where the next line starts.
struct LineSpan {
    // Characters of the line, without its LF or CR LF.
    size_t length;
    // Position just past the LF, or end when the line has none.
    size_t next;
};

// A line ends at LF, a CR right before it belonging to the line end; the last
// line may lack its line end, and a CR ending the content is a cut CR LF.
LineSpan SplitLine(const uint8_t* content, size_t start, size_t end) {
    // An empty range gives an empty line that ends the content.
    if (start >= end) return {0, end};
    const void* lf = std::memchr(content + start, '\n', end - start);
    size_t stop = lf ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - content) : end;
    size_t next = lf ? stop + 1 : end;
    // A CR is dropped only right before the LF or at the end of the content. For example, "AB\r"
    // with start 0 and end 3 has no LF, so stop goes from 3 to 2: length 2, next 3.
    if (stop > start && content[stop - 1] == '\r') --stop;
    return {stop - start, next};
}

}  // namespace

int32_t HexDigitValue(int32_t character) {
    // The cast keeps only the low 8 bits for the 256-entry table, so 0x141 looks up the same entry
    // as 0x41.
    return hexrun::kDigitValue[static_cast<uint8_t>(character)];
}

uint32_t HexLineLength(const uint8_t* content, uint32_t start, uint32_t end) {
    return static_cast<uint32_t>(SplitLine(content, start, end).length);
}

HexContentDecoder::HexContentDecoder(uint8_t* image, uint32_t imageSize, HexReadResult& result,
                                     HexReadObserver& observer, bool wide)
    : result_(result),
      observer_(observer),
      wide_(wide),
      pages_(image, imageSize),
      lines_(pages_, imageSize, result) {
    result.hexReadError = 0;
    // This starts above every address, so the first stored byte lowers it. Finish reads a value
    // still at 0xFFFFFFFF as no data at all. imageSize is left alone here.
    result.imageMin = 0xFFFFFFFF;
    result.imageMax = 0;
    result.imageByteCount = 0;
    result.bytesWrittenTwice = 0;
    result.lowestAddressWrittenTwice = 0;
    // Carry never stores more than this, so appends do not reallocate.
    carried_.reserve(kLongestRecordLine);
}

bool HexContentDecoder::Take(const uint8_t* piece, size_t length) {
    if (ended_) return false;
    size_t start = 0;
    // A line cut by the last piece is finished first. A piece without an LF belongs to it whole.
    if (carriedLength_ > 0) {
        const void* lf = std::memchr(piece, '\n', length);
        const size_t stop = lf ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - piece) : length;
        Carry(piece, stop);
        if (!lf) return true;
        if (!DecodeCarriedLine()) return false;
        start = stop + 1;
    }
    while (start < length) {
        // The wide path takes only a complete data record with its line end. When it refuses, the
        // same line goes through DecodeLine digit by digit, which also gives the detailed error.
        if (wide_ && lines_.DecodeDataLine(piece, start, length, start)) {
            Progress();
            continue;
        }
        const void* lf = std::memchr(piece + start, '\n', length - start);
        // Even a whole last line without a line end is carried here. Finish decodes it, so the
        // wide path never sees it.
        if (!lf) {
            Carry(piece + start, length - start);
            return true;
        }
        const LineSpan line = SplitLine(piece, start, length);
        const uint8_t* text = piece + start;
        // The position moves on before decoding, so the loop continues from the next line.
        start = line.next;
        if (!DecodeLine(text, line.length)) return false;
    }
    return true;
}

void HexContentDecoder::Carry(const uint8_t* bytes, size_t length) {
    if (length == 0) return;
    const size_t room = kLongestRecordLine - carried_.size();
    // Only as many characters as a record can use are stored. carriedLength_ still counts every
    // byte.
    carried_.append(reinterpret_cast<const char*>(bytes), length < room ? length : room);
    carriedLength_ += length;
    // The CR may arrive in an earlier piece than its LF. For a piece that begins with "\n", stop
    // is 0 and Carry returns at once, keeping the '\r' seen before so that DecodeCarriedLine drops
    // it.
    carriedLast_ = bytes[length - 1];
}

bool HexContentDecoder::DecodeCarriedLine() {
    const size_t length = carriedLength_ - (carriedLast_ == '\r' ? 1 : 0);
    // This is cleared before decoding, so Finish does not decode the same line again.
    carriedLength_ = 0;
    const bool goesOn = DecodeLine(reinterpret_cast<const uint8_t*>(carried_.data()), length);
    carried_.clear();
    return goesOn;
}

bool HexContentDecoder::DecodeLine(const uint8_t* text, size_t length) {
    // A line holding only a CR reaches here empty too.
    if (length == 0) return true;  // blank lines carry nothing
    switch (lines_.Decode(text, length)) {
    case LineResult::Accepted:
        Progress();
        return true;
    case LineResult::EndOfFile:
        Progress();
        ended_ = true;  // whatever follows the end record is not read
        return false;
    case LineResult::FormatError:
        Fail(hexmsg::LineFormat(lines_.charactersLeft()));
        return false;
    case LineResult::ChecksumError:
        Fail(hexmsg::Checksum(lines_.foundChecksum(), lines_.computedChecksum()));
        return false;
    case LineResult::NoMemory:
        Fail(hexmsg::SourceMemory());
        return false;
    }
    // Any other value stops decoding without a message.
    return false;
}

void HexContentDecoder::Fail(const std::string& message) {
    // From here on Take returns false at once, and Finish leaves a carried line alone.
    ended_ = true;
    result_.hexReadError = 1;
    observer_.HexMessage(message);
}

void HexContentDecoder::Progress() {
    observer_.HexProgress(result_.imageMin, result_.imageMax, result_.imageByteCount);
}

void HexContentDecoder::Finish() {
    // The result is not needed here: an error has already set hexReadError through Fail.
    if (!ended_ && carriedLength_ > 0) DecodeCarriedLine();
    ended_ = true;
    // A failed read gets no closing progress report.
    if (result_.hexReadError != 0) return;
    result_.bytesWrittenTwice = pages_.BytesWrittenTwice();
    result_.lowestAddressWrittenTwice = pages_.BytesWrittenTwice() != 0 ? pages_.LowestAddressWrittenTwice() : 0;
    if (result_.imageMin == 0xFFFFFFFF) {
        // Not a single data byte: there is nothing to download.
        result_.hexReadError = 1;
        observer_.HexMessage(hexmsg::kNoData);
    } else if (result_.imageMax >= kFirmwareAreaStart) {
        result_.hexReadError = 1;
        observer_.HexMessage(hexmsg::kFirmwareArea);
    } else {
        result_.imageSize = result_.imageMax - result_.imageMin + 1;
        // This puts 0xFF in the unwritten bytes from imageMin to imageMax.
        pages_.FillGaps(result_.imageMin, result_.imageMax);
    }
    Progress();
}

void DecodeHexImage(const uint8_t* content, size_t length, uint8_t* imageBuffer, uint32_t imageBufferSize,
                    HexReadResult& result, HexReadObserver& observer) {
    HexContentDecoder decoder(imageBuffer, imageBufferSize, result, observer);
    decoder.Take(content, length);
    decoder.Finish();
}

void DecodeHexImageLineByLine(const uint8_t* content, size_t length, uint8_t* imageBuffer,
                              uint32_t imageBufferSize, HexReadResult& result, HexReadObserver& observer) {
    // false makes every line go digit by digit, for comparison.
    HexContentDecoder decoder(imageBuffer, imageBufferSize, result, observer, false);
    decoder.Take(content, length);
    decoder.Finish();
}

void DecodeHexImageInPieces(const uint8_t* content, size_t length, size_t pieceSize, uint8_t* imageBuffer,
                            uint32_t imageBufferSize, HexReadResult& result, HexReadObserver& observer) {
    HexContentDecoder decoder(imageBuffer, imageBufferSize, result, observer);
    // A zero size would never advance the loop.
    if (pieceSize == 0) pieceSize = 1;
    for (size_t start = 0; start < length; start += pieceSize) {
        // The last piece may be shorter: length 10 with pieceSize 4 gives pieces of 4, 4 and 2.
        const size_t piece = length - start < pieceSize ? length - start : pieceSize;
        // Once the decoder has ended, the rest of the content is not offered.
        if (!decoder.Take(content + start, piece)) break;
    }
    decoder.Finish();
}
