// The library's small configuration files: the ports files and the usb-ids
// file.  Whoever can name them (a link in the user's home, an administrator's
// mistake) could hand the library a device, a FIFO or a huge file, so a file
// is read only when it is a regular file of at most KX_CONFIG_FILE_LIMIT
// bytes.  Any other is taken as if it were not there, and noted for the
// program, which may warn (TakeKxIgnoredFile).  Internal.
#pragma once

#include <string>

// The text of the file at path; "" when it is missing, and "" with a note
// when it breaks the rules or cannot be read.
std::string KxReadConfigFile(const std::string& path);
