// kxload ports: which device path each of COM1..COM4 uses, why, and whether
// it is there.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kxlib/KxLib.h"
#include "tools/kxload/Commands.h"
#include "tools/kxload/output/Report.h"
#include "tools/kxload/output/Text.h"

namespace kxload {

namespace {

struct SourceRow {
    uint32_t source;
    const char* word;   // for scripts
    const char* where;  // for people
};

const SourceRow kSources[] = {
    {KX_COM_PATH_DEFAULT, "default", "default"},
    {KX_COM_PATH_VARIABLE, "variable", "variable KXLIB_COM"},
    {KX_COM_PATH_USER_FILE, "user file", "~/.config/kxlib/ports"},
    {KX_COM_PATH_SYSTEM_FILE, "system file", "/etc/kxlib/ports"},
};

const SourceRow& SourceOf(uint32_t source) {
    for (const SourceRow& row : kSources) {
        if (row.source == source) return row;
    }
    return kSources[0];
}

bool Exists(const char* path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

int Ports(const Options&, Report& report) {
    std::vector<std::string> ports;
    for (uint32_t port = 1; port <= 4; ++port) {
        char path[4096];
        uint32_t source = 0;
        if (const uint32_t result = GetKxComPortPath(port, path, sizeof path, &source); result != 0) {
            return report.LibraryFailure("GetKxComPortPath", result, kFailedStatus);
        }
        const SourceRow& row = SourceOf(source);
        const bool exists = Exists(path);
        std::string where = row.where;
        if (source == KX_COM_PATH_VARIABLE) where += std::to_string(port);
        const std::string device = "COM" + std::to_string(port);
        if (!report.Json()) {
            std::printf("%s  %s %s %s\n", device.c_str(), ShownPadded(path, 40).c_str(), ShownPadded(where, 22).c_str(),
                        exists ? "present" : "missing");
        }
        ports.push_back(JsonObject()
                            .Text("device", device)
                            .Text("path", path)
                            .Number("source", source)
                            .Text("sourceName", row.word)
                            .Bool("exists", exists)
                            .Json());
    }
    report.Fields().Raw("ports", JsonArray(ports));
    return kSuccessStatus;
}

}  // namespace

const Command kPortsCommand = {
    "ports",
    kJsonOption,
    {},
    "which device path COM1..COM4 use and why",
    "Tells for each of COM1..COM4 the device path the library opens, where that\n"
    "path comes from (the variable KXLIB_COM<n>, ~/.config/kxlib/ports,\n"
    "/etc/kxlib/ports, or the default /dev/ttyS<n-1>), and whether it exists.",
    "kxload ports\n"
    "KXLIB_COM1=/dev/pts/3 kxload ports --json",
    Ports,
};

}  // namespace kxload
