// Decoding HEX content that arrives in pieces of any size, as a file is read:
// lines are split where they end, a line cut by the end of a piece is kept
// until its end arrives, and decoding stops at the first failed line or the
// end record, so that the rest of the file need not be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image/HexImage.h"
#include "image/HexLineDecoder.h"
#include "image/ImagePages.h"

class HexContentDecoder {
public:
    // wide: decode well-formed data records sixteen digits at a time (false
    // takes every line digit by digit, for comparison).
    HexContentDecoder(uint8_t* image, uint32_t imageSize, HexReadResult& result, HexReadObserver& observer,
                      bool wide = true);

    // The next piece of content.  False once decoding has ended: the rest of
    // the content is not looked at.
    bool Take(const uint8_t* piece, size_t length);

    // The content has ended: the last line when it has no line end, then the
    // tests of the whole image and the last progress report.  A good read
    // leaves 0xFF in every byte between its lowest and highest address that
    // no record wrote.
    void Finish();

private:
    bool DecodeLine(const uint8_t* text, size_t length);
    bool DecodeCarriedLine();
    void Carry(const uint8_t* bytes, size_t length);
    void Fail(const std::string& message);
    void Progress();

    HexReadResult& result_;
    HexReadObserver& observer_;
    bool wide_;
    ImagePages pages_;
    HexLineDecoder lines_;
    bool ended_ = false;
    // The line cut by the end of the last piece: its first characters (as
    // many as a record can use), its whole length so far and its last byte.
    std::string carried_;
    size_t carriedLength_ = 0;
    uint8_t carriedLast_ = 0;
};
