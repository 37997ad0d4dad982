// The outcome of a download to many boxes: a table for people (box, link,
// serial number, result, time, and what went wrong), the "boxes" array for
// --json.
#pragma once

#include <string>
#include <vector>

#include "tools/kxload/boxes/BoxResult.h"

namespace kxload {

// The table, one line per box after a heading; texts escaped for the terminal.
std::string BoxTable(const std::vector<BoxResult>& results);

// The JSON array of the boxes' objects.
std::string BoxesJson(const std::vector<BoxResult>& results);

}  // namespace kxload
