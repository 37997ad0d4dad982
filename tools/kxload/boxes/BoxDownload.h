// The download of one image into one box among many: the fit against the
// box's layout, the download, the read-back, as "download -d" does them, but
// told in a BoxResult instead of the command's report, so that many run at
// once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "image/HexImage.h"
#include "kxlib/KxLib.h"
#include "tools/kxload/Options.h"
#include "tools/kxload/DownloadSteps.h"
#include "tools/kxload/boxes/BoxResult.h"
#include "tools/kxload/boxes/DownloadLog.h"
#include "tools/kxload/output/Report.h"

namespace kxload {

// The same for every box: the image read once, and what the options ask.
struct BoxJob {
    const Options& options;
    std::optional<uint32_t> wantedBlock;  // --block
    HexReadResult image;
    const uint8_t* bytes = nullptr;  // the image from imageMin on
    std::string nameField;           // 80 bytes of Windows-1252, zero-padded
    bool stopOnRequest = true;       // a stop request ends the download after the current block
};

// What a box is doing now, for its line of progress.  Called on the box's thread.
class BoxProgress {
public:
    virtual ~BoxProgress() = default;
    virtual void Phase(const char* phase) = 0;  // "download", "verify"
    virtual void Blocks(uint32_t done, uint32_t total) = 0;
};

// For a download to many boxes: the log opened (with --log), FILE read into
// `buffer` and the job's image set.  0, or the exit status of a refusal
// already reported.
int PrepareBoxJob(BoxJob& job, ImageBuffer& buffer, DownloadLog& log, Report& report);

// Downloads the job into the open box `handle` and, with --verify, reads it
// back.  `result` has the box's device and link; the rest is filled here.
void DownloadIntoBox(KxDeviceHandle handle, const BoxJob& job, BoxResult& result, BoxProgress& progress);

}  // namespace kxload
