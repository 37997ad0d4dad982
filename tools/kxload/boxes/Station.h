// kxload station: waits for boxes and downloads the image into each new one,
// once, as it appears: a USB box or a VU Vede Vazi plugged in (the library's
// USB change count wakes it; where the driver cannot tell, it looks every
// second), or a COM port that starts answering.  A box that stays connected
// is not served again; one pulled out and plugged in again is.  A stop
// request ends the station once the running downloads have ended.
#pragma once

#include <vector>

#include "tools/kxload/boxes/BoxDownload.h"
#include "tools/kxload/boxes/BoxFinder.h"
#include "tools/kxload/boxes/BoxResult.h"
#include "tools/kxload/boxes/DownloadLog.h"
#include "tools/kxload/output/Report.h"

namespace kxload {

struct StationSetup {
    const BoxJob& job;  // its stopOnRequest is false: a stop lets the downloads end
    const BoxChoice& choice;
    const DownloadLog& log;
    Report& report;
    bool sayLines = true;  // a line on standard output for each box that comes, ends, goes
};

// Serves boxes (the library initialised) until a stop request; returns the
// attempts in the order they ended.
std::vector<BoxResult> RunStation(const StationSetup& setup);

}  // namespace kxload
