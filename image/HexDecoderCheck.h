// For the tests and the fuzz target: the decoder without its wide fast path
// for data records, every line taken digit by digit, and the decoder fed in
// pieces of pieceSize bytes (at least 1), as a file is read.  DecodeHexImage
// must give exactly the same image, results, messages and progress.
#pragma once

#include "image/HexImage.h"

void DecodeHexImageLineByLine(const uint8_t* content, size_t length, uint8_t* imageBuffer,
                              uint32_t imageBufferSize, HexReadResult& result, HexReadObserver& observer);

void DecodeHexImageInPieces(const uint8_t* content, size_t length, size_t pieceSize, uint8_t* imageBuffer,
                            uint32_t imageBufferSize, HexReadResult& result, HexReadObserver& observer);
