// The program image: reads an Intel HEX file into the 16 MiB image buffer,
// refuses files without data and images reaching into the box's firmware
// area, and fits the image to Flash 1, Flash 2 or RAM.  No GUI: messages and
// progress leave the reader through HexReadObserver, which the dialog
// controller implements.
//
// A read in the dialog:
//   ResetHexRead(r);                       // show r.imageMin/Max/ByteCount (zeros)
//   auto path = view.ChooseOpenFile(...);  // show *path when chosen
//   ReadHexImage(path, imageBuffer, imageBufferSize, r, observer);
//   if (r.hexReadError == 0) FitHexImage(r, blocks);  // r.fitMessage, r.downloadBlock
//
// What a read costs follows the file, not the 16 MiB buffer: the file is read
// in pieces, and only the 64 KiB pages of the buffer that its records write
// are touched (see image/ImagePages.h).  After a good read the bytes from
// imageMin to imageMax are the image, 0xFF where no record wrote; the rest of
// the buffer is not part of it.
//
// All texts are Windows-1252 byte strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Size of the image buffer: every address of a file must be below it.
constexpr uint32_t kImageBufferSize = 0x1000000;
// The box's firmware begins here; 0xBFFFF is the last address an image may use.
constexpr uint32_t kFirmwareAreaStart = 0xC0000;
// A larger file is refused before it is read: even written one data byte a
// record, the largest image the box takes is some 12 MB of text.
constexpr uint64_t kLargestHexFile = 64ull * 1024 * 1024;

// Which step of taking a file in failed.
enum class HexFileFailure { Open, Read };

// Where a read reports to.  The calls come on the reading thread, in order.
class HexReadObserver {
public:
    virtual ~HexReadObserver() = default;
    // A message for a modal box; the read goes on when this returns.
    virtual void HexMessage(const std::string& text) = 0;
    // The file could not be opened or read (systemError: the system's code).
    // By default two messages, as the reader has always shown them: "FEHLER
    // beim \xD6ffnen der Datei" with the code, then the missing-memory text.
    virtual void HexFileFailed(const std::string& path, HexFileFailure failure, int systemError);
    // After every accepted line and once at the end of a read that decoded
    // without error.  Called up to once per line: keep it cheap.
    virtual void HexProgress(uint32_t imageMin, uint32_t imageMax, uint32_t imageByteCount) = 0;
};

// The results of the last read; one instance lives as long as the dialog.
struct HexReadResult {
    std::string hexFilePath;        // path of the file chosen last; "" after a cancelled choice
    uint32_t imageMin = 0;          // lowest address written; 0xFFFFFFFF when no data byte was read
    uint32_t imageMax = 0;          // highest address written
    uint32_t imageByteCount = 0;    // data bytes decoded (bytes written twice count twice)
    uint32_t bytesWrittenTwice = 0;  // data bytes that fell on an address written before in
                                     // this read (overlapping records; the later one wins)
    uint32_t lowestAddressWrittenTwice = 0;  // the lowest such address; 0 when there is none
    uint32_t imageSize = 0;         // imageMax - imageMin + 1 of the last read that passed the
                                    // firmware-area test (32-bit wrap included); kept otherwise
    uint32_t hexReadError = 0;      // non-zero after any failure; only tested for zero
    int32_t downloadReady = 0;      // 1 when the image was read and fits a memory block
    int32_t downloadBlock = -1;     // 0 Flash 1, 1 Flash 2, 2 RAM, -1 none
    const char* fitMessage = "";    // text of the last fit; "" when no fit was made
};

// Start and end (inclusive) of the three program memory blocks, in the order
// of the box's memory layout; all zero when no box was read.
struct MemoryBlockAddresses {
    uint32_t flash1Start = 0;
    uint32_t flash1End = 0;
    uint32_t flash2Start = 0;
    uint32_t flash2End = 0;
    uint32_t ramStart = 0;
    uint32_t ramEnd = 0;
};

// Outcome of a fit: the block (-1 none), whether it is ready for download,
// and the text for the dialog's message line.
struct MemoryBlockFit {
    int32_t downloadBlock = -1;
    int32_t downloadReady = 0;
    const char* message = "";
};

// 0..15 for a hexadecimal digit of either case, -1 otherwise; only the low
// 8 bits of the argument count.
int32_t HexDigitValue(int32_t character);

// Length of the line starting at position start of content, which ends before
// position end: the characters up to (not including) the next LF or CR LF; a
// last line without a line end is taken whole (a lone CR ending the content is
// a cut line end).  0 when start >= end.
uint32_t HexLineLength(const uint8_t* content, uint32_t start, uint32_t end);

// Forgets the previous read: hexReadError, imageMin, imageMax, imageByteCount
// and the overlap figures become 0, hexFilePath "".  imageSize and the fit
// stay until the read ends.
void ResetHexRead(HexReadResult& result);

// Reads the file at path and decodes it into imageBuffer (may be null: then
// nothing is decoded and the read fails).  The file is read in pieces up to
// its end, the end record or the first failed line; a file larger than
// kLargestHexFile is refused unread.  Without a path (the user cancelled the
// choice) nothing is read and the read fails without a message.  Messages
// and progress go to observer.  Ends with downloadReady 0 and downloadBlock
// -1; FitHexImage follows when hexReadError is 0.  Blocks on nothing but the
// file: a FIFO or a device reads as empty.
void ReadHexImage(const std::optional<std::string>& path, uint8_t* imageBuffer,
                  uint32_t imageBufferSize, HexReadResult& result, HexReadObserver& observer);

// Decodes content already in memory into imageBuffer (non-null,
// imageBufferSize bytes), then tests the whole image: no data at all, or an
// address in the firmware area, fails the read.  Sets imageMin, imageMax,
// imageByteCount, the overlap figures, imageSize and hexReadError.
void DecodeHexImage(const uint8_t* content, size_t length, uint8_t* imageBuffer,
                    uint32_t imageBufferSize, HexReadResult& result, HexReadObserver& observer);

// The fit: the first block whose start equals imageMin decides; the image fits
// when imageMax does not pass that block's end.
MemoryBlockFit FitMemoryBlock(uint32_t imageMin, uint32_t imageMax, const MemoryBlockAddresses& blocks);

// Applies FitMemoryBlock to a read that succeeded (hexReadError 0): sets
// downloadBlock, downloadReady and fitMessage.  Does nothing after a failed read.
void FitHexImage(HexReadResult& result, const MemoryBlockAddresses& blocks);
