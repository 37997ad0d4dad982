// The library's configuration files that it did not read (a device, a FIFO,
// a file too large or unreadable where a ports or usb-ids file belongs).
#pragma once

#include "tools/kxload/output/Report.h"

namespace kxload {

// A warning for each file the library ignored since the last call.  Cheap:
// called after every step that may read such a file, and before the result.
void WarnOfIgnoredFiles(Report& report);

}  // namespace kxload
