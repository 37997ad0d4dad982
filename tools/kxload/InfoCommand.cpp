// kxload info -d DEV [--json]: what the box is, its memory layout, the three
// program names and which program runs.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "kxlib/KxLib.h"
#include "tools/kxload/BoxLayout.h"
#include "tools/kxload/Commands.h"
#include "tools/kxload/Device.h"
#include "tools/kxload/ProgramNames.h"

namespace kxload {

namespace {

// Prints the identity as text unless --json. It always adds the identity and the numeric firmware
// version to the report fields.
void PrintIdentity(KxDeviceHandle handle, Report& report) {
    const DeviceIdentity identity = ReadDeviceIdentity(handle);
    if (!report.Json()) {
        std::printf("type:           %u\nname:           %s\nserial:         %s\nfirmware:       %s\n", identity.type,
                    identity.name.c_str(), identity.serial.c_str(), identity.firmware.c_str());
    }
    identity.AddTo(report.Fields());
    report.Fields().Number("firmwareVersion", GetKxFirmware(handle));
}

void PrintLayout(const BoxLayout& layout, Report& report) {
    if (!report.Json()) {
        // One line per layout area, e.g. an area from 0x010000 to 0x01FFFF prints its word and a
        // colon, then 0x010000-0x01FFFF.
        for (uint32_t area = 0; area < kLayoutAreaCount; ++area) {
            std::printf("%-15s 0x%06X-0x%06X\n", (LayoutAreaWord(area) + std::string(":")).c_str(),
                        layout.Start(area), layout.End(area));
        }
    }
    report.Fields().Raw("layout", layout.Json().Json());
}

void PrintPrograms(const ProgramNames& programs, Report& report) {
    std::vector<std::string> json;
    // The three blocks flash1, flash2 and ram, numbered as MemoryBlockWord numbers them.
    for (uint32_t block = 0; block < 3; ++block) {
        const std::optional<std::string>& name = programs.names[block];
        if (!report.Json()) {
            std::printf("%-15s %s\n", (MemoryBlockWord(block) + std::string(" program:")).c_str(),
                        programs.running ? "(not readable while a program runs)"
                        : name           ? ("\"" + *name + "\"").c_str()
                                         : "(no program)");
        }
        JsonObject program;
        program.Text("block", MemoryBlockWord(block));
        // A block without a name becomes JSON null, not an empty string.
        name ? program.Text("name", *name) : program.Raw("name", "null");
        json.push_back(program.Json());
    }
    // No running program prints as "none" and appears as JSON null.
    const char* running = programs.running ? MemoryBlockWord(*programs.running) : nullptr;
    if (!report.Json()) std::printf("running:        %s\n", running ? running : "none");
    report.Fields().Raw("programs", JsonArray(json));
    running ? report.Fields().Text("running", running) : report.Fields().Raw("running", "null");
}

int Info(KxDeviceHandle handle, Report& report) {
    PrintIdentity(handle, report);
    // Devices that are not Tavo Interfaces get only the identity; the layout and programs are
    // skipped and the command succeeds.
    if (!IsTavoInterface(GetKxDeviceTyp(handle))) return kSuccessStatus;  // no programs to show
    BoxLayout layout;
    // A layout failure stops the command after the identity has already gone into the report.
    if (const uint32_t result = ReadBoxLayout(handle, layout); result != 0) {
        return report.LibraryFailure("GetKxMemoryLayout", result, kFailedStatus);
    }
    PrintLayout(layout, report);
    ProgramNames programs;
    if (const uint32_t result = ReadProgramNames(handle, programs); result != 0) {
        return report.LibraryFailure("GetKxProgramName", result, kFailedStatus);
    }
    PrintPrograms(programs, report);
    return kSuccessStatus;
}

}  // namespace

int RunInfo(int argc, char** argv) {
    // Takes no positional arguments and only -d and --json.
    const std::optional<Options> options = ParseOptions(argc, argv, kDeviceOption | kJsonOption, 0);
    if (!options) return kWrongArguments;
    return RunWithDevice(*options, Info);
}

}  // namespace kxload
