// The steps of a download that "download -d DEV" and "download --all" (and
// the station) share: the program name, the mode, and the fit of the image
// against the layout a box reports.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "image/HexImage.h"
#include "kxlib/KxLib.h"
#include "tools/kxload/HexRead.h"
#include "tools/kxload/Options.h"
#include "tools/kxload/output/Report.h"

namespace kxload {

// Reads the HEX file into the buffer as the dialog does, adds "image" to the
// report and warns of overlapping records: 0, or the status of a file that
// cannot be read (reported).
int ReadDownloadFile(const std::string& file, ImageBuffer& buffer, HexReadResult& image, Report& report);

// The name field as the dialog builds it: at most 80 bytes of Windows-1252,
// zero-padded.  Without --name the file's name serves.
std::string ProgramNameField(const Options& options, const std::string& file);

// Autostart is a Flash 1 matter: elsewhere the program is only stored.
uint32_t DownloadModeFor(const Options& options, uint32_t block);
// True when --autostart was asked for a block where it has no effect.
bool AutostartIgnored(const Options& options, uint32_t block);

// Where the image goes in one box, or why it goes nowhere.
struct ImageFit {
    uint32_t layoutCode = 0;  // GetKxMemoryLayout failed with this code
    std::string refusal;      // the fit's words (UTF-8) when the image does not fit, or not --block
    uint32_t block = 0;
    uint32_t blockStart = 0;
    bool Fits() const { return layoutCode == 0 && refusal.empty(); }
};

// Fits `image` (a copy per box: the fit writes into it) to the box's layout.
ImageFit FitImageToBox(KxDeviceHandle handle, HexReadResult& image, std::optional<uint32_t> wantedBlock);

}  // namespace kxload
