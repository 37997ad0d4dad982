/*
 * Resolves the per-user cache file for device names and rewrites it with one name per line. Every
 * failure along the way, from no usable home to a failed rename, ends quietly without leaving a
 * side file behind.
 */
#include "tools/kxload/DeviceNameCache.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kxload {

std::string DeviceNameCachePath() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    // XDG_CACHE_HOME counts only when it is absolute. For example, XDG_CACHE_HOME=tmp with
    // HOME=/home/u gives /home/u/.cache/kxload/devices.
    if (cache != nullptr && cache[0] == '/') base = cache;
    else if (home != nullptr && home[0] != '\0') base = std::string(home) + "/.cache";
    return base.empty() ? "" : base + "/kxload/devices";
}

void RememberDeviceNames(const std::vector<std::string>& names) {
    const std::filesystem::path path = DeviceNameCachePath();
    if (path.empty()) return;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    // Written aside and renamed, so a completion never reads half a file.
    const std::filesystem::path written = path.string() + "." + std::to_string(::getpid());
    {
        std::ofstream out(written, std::ios::trunc);
        for (const std::string& name : names) out << name << '\n';
        // A stream that could not open is already failed, so this test also catches a side file
        // that could not be created.
        if (!out.flush()) {
            std::filesystem::remove(written, error);
            return;
        }
    }
    std::filesystem::rename(written, path, error);
    // A failed rename leaves the old cache in place and removes only the side file.
    if (error) std::filesystem::remove(written, error);
}

}  // namespace kxload
