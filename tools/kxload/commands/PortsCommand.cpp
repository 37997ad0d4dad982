// kxload ports: which device path each of COM1..COM4 uses, why, and whether
// it is there; and the serial ports the system lists, where it keeps a list.
#include <cstdio>
#include <string>
#include <vector>

#include "kxlib/KxLib.h"
#include "tools/kxload/Commands.h"
#include "tools/kxload/output/Report.h"
#include "tools/kxload/output/Text.h"
#include "tools/kxload/platform/Ports.h"

namespace kxload {

namespace {

// Ties a path source code from the library to a word for the JSON output and a place to show
// people.
struct SourceRow {
    uint32_t source;
    const char* word;   // for scripts
    const char* where;  // for people
};

// The first row doubles as the fallback in SourceOf.
const SourceRow kSources[] = {
    {KX_COM_PATH_DEFAULT, "default", "default"},
    {KX_COM_PATH_VARIABLE, "variable", "variable KXLIB_COM"},
    {KX_COM_PATH_USER_FILE, "user file", kUserPortsFile},
    {KX_COM_PATH_SYSTEM_FILE, "system file", kSystemPortsFile},
};

// Linear search; a source code matching no row is shown as "default".
const SourceRow& SourceOf(uint32_t source) {
    for (const SourceRow& row : kSources) {
        if (row.source == source) return row;
    }
    return kSources[0];
}

// The system's own list of its serial ports, where it keeps one.
void ReportSystemPorts(Report& report) {
    // Empty when the system keeps no list; then neither the text line nor "systemPorts" is
    // produced. An empty list prints "none".
    const std::optional<std::vector<std::string>> system = SystemSerialPorts();
    if (!system) return;
    std::vector<std::string> names;
    std::string line;
    for (const std::string& name : *system) {
        // Names are escaped here because JsonArray takes values already in JSON.
        names.push_back(JsonString(name));
        line += " " + Shown(name);
    }
    if (!report.Json()) std::printf("system ports:%s\n", system->empty() ? " none" : line.c_str());
    report.Fields().Raw("systemPorts", JsonArray(names));
}

int Ports(const Options&, Report& report) {
    std::vector<std::string> ports;
    for (uint32_t port = 1; port <= 4; ++port) {
        char path[4096];
        uint32_t source = 0;
        // A library failure on any port ends the whole command with kFailedStatus; lines already
        // printed for earlier ports stay.
        if (const uint32_t result = GetKxComPortPath(port, path, sizeof path, &source); result != 0) {
            return report.LibraryFailure("GetKxComPortPath", result, kFailedStatus);
        }
        const SourceRow& row = SourceOf(source);
        const bool exists = PortPathExists(path);
        std::string where = row.where;
        // The variable's name carries the port number: port 2 shows "variable KXLIB_COM2".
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
    // Set before ReportSystemPorts, so "ports" comes before "systemPorts" in the object.
    report.Fields().Raw("ports", JsonArray(ports));
    ReportSystemPorts(report);
    return kSuccessStatus;
}

}  // namespace

const Command kPortsCommand = {
    "ports",
    kJsonOption,
    {},
    "which device path COM1..COM4 use and why",
    kPortsHelp,
    kPortsExamples,
    Ports,
};

}  // namespace kxload
