// kxload ports [--json]: which device path each of COM1..COM4 uses, why, and
// whether it is there.
#include <cstdio>
#include <string>
#include <vector>

#include "kxlib/KxLib.h"
#include "tools/kxload/Commands.h"
#include "tools/kxload/Options.h"
#include "tools/kxload/Report.h"
#include "tools/kxload/platform/Ports.h"

namespace kxload {

namespace {

// One row per path source the library reports: `word` goes into the JSON "sourceName" field and
// `where` into the text table.
struct SourceRow {
    uint32_t source;
    const char* word;   // for scripts
    const char* where;  // for people
};

// Searches the table one row at a time. A source the table does not hold falls back to the first
// row, so an unknown code is shown as "default". The static table is built on the first call,
// which is when PortsFileNames() is read.
const SourceRow& SourceOf(uint32_t source) {
    static const SourceRow kSources[] = {
        {KX_COM_PATH_DEFAULT, "default", "default"},
        {KX_COM_PATH_VARIABLE, "variable", "variable KXLIB_COM"},
        {KX_COM_PATH_USER_FILE, "user file", PortsFileNames().user},
        {KX_COM_PATH_SYSTEM_FILE, "system file", PortsFileNames().system},
    };
    for (const SourceRow& row : kSources) {
        if (row.source == source) return row;
    }
    return kSources[0];
}

// The system's own list of its serial ports, where it keeps one.
void ReportSystemPorts(bool json, Report& report) {
    // When the system keeps no list, neither the text line nor the "systemPorts" field appears.
    const std::optional<std::vector<std::string>> system = SystemSerialPorts();
    if (!system) return;
    std::vector<std::string> names;
    std::string line;
    for (const std::string& name : *system) {
        // The JSON array gets quoted, escaped names, while the text line keeps the names as they
        // are.
        names.push_back(JsonString(name));
        line += " " + name;
    }
    if (!json) std::printf("system ports:%s\n", system->empty() ? " none" : line.c_str());
    report.Fields().Raw("systemPorts", JsonArray(names));
}

}  // namespace

int RunPorts(int argc, char** argv) {
    // Only --json is allowed here; a refused command line ends with kWrongArguments.
    const std::optional<Options> options = ParseOptions(argc, argv, kJsonOption, 0);
    if (!options) return kWrongArguments;
    Report report(options->json);
    std::vector<std::string> ports;
    for (uint32_t port = 1; port <= 4; ++port) {
        char path[4096];
        uint32_t source = 0;
        // A failed lookup ends the command at once. In text mode, rows for the earlier ports have
        // already been printed.
        if (const uint32_t result = GetKxComPortPath(port, path, sizeof path, &source); result != 0) {
            return report.Finish(report.LibraryFailure("GetKxComPortPath", result, kFailedStatus));
        }
        const SourceRow& row = SourceOf(source);
        const bool exists = PortPathExists(path);
        std::string where = row.where;
        // The variable's label gets the port number, so COM2 shows "variable KXLIB_COM2".
        if (source == KX_COM_PATH_VARIABLE) where += std::to_string(port);
        if (!options->json) {
            std::printf("COM%u  %-40s %-22s %s\n", port, path, where.c_str(), exists ? "present" : "missing");
        }
        ports.push_back(JsonObject()
                            .Text("port", "COM" + std::to_string(port))
                            .Text("path", path)
                            .Number("source", source)
                            .Text("sourceName", row.word)
                            .Bool("exists", exists)
                            .Json());
    }
    // The "ports" field is added before "systemPorts", so the JSON object keeps that order.
    report.Fields().Raw("ports", JsonArray(ports));
    ReportSystemPorts(options->json, report);
    return report.Finish(kSuccessStatus);
}

}  // namespace kxload
