// kxload download FILE --all (or with more than one -d): the image into
// every box that answers, or into the boxes named, all at once, with a line
// of progress per box, a table at the end and, with --log, a line per box in
// the log.
#pragma once

#include <cstdint>
#include <optional>

#include "tools/kxload/Options.h"
#include "tools/kxload/output/Report.h"

namespace kxload {

// --all, or more than one -d.
bool WantsManyBoxes(const Options& options);

// The exit status: 0 when every box took the image (and --verify found it
// so), 1 when any failed, 3 when no box answers, or a stop's status.
int DownloadToManyBoxes(const Options& options, std::optional<uint32_t> wantedBlock, Report& report);

}  // namespace kxload
