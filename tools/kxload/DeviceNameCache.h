// The device names that "kxload list" found, kept for the shell's completion,
// which must not open a port or a box on every TAB.
#pragma once

#include <string>
#include <vector>

namespace kxload {

// $XDG_CACHE_HOME/kxload/devices, else ~/.cache/kxload/devices; "" without either.
std::string DeviceNameCachePath();

// Replaces the file with the names, one a line.  Best effort: a listing does
// not fail because the cache cannot be written.
void RememberDeviceNames(const std::vector<std::string>& names);

}  // namespace kxload
