// For the tests and the fuzz target: the decoder without its wide fast path
// for data records, every line taken digit by digit.  DecodeHexImage must give
// exactly the same image, results, messages and progress.
#pragma once

#include "image/HexImage.h"

void DecodeHexImageLineByLine(const uint8_t* content, size_t length, uint8_t* imageBuffer,
                              uint32_t imageBufferSize, HexReadResult& result, HexReadObserver& observer);
