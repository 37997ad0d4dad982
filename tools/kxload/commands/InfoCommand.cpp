// kxload info: what the box is, its memory layout, the three program names
// and which program runs.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "kxlib/KxLib.h"
#include "tools/kxload/BoxLayout.h"
#include "tools/kxload/Commands.h"
#include "tools/kxload/Device.h"
#include "tools/kxload/ProgramNames.h"
#include "tools/kxload/output/Text.h"

namespace kxload {

namespace {

// Printed only in text mode; the caller skips it under --json.
void PrintIdentity(KxDeviceHandle handle) {
    const DeviceIdentity identity = ReadDeviceIdentity(handle);
    std::printf("type:           %u\nname:           %s\nserial:         %s\nfirmware:       %s\n", identity.type,
                Shown(identity.name).c_str(), Shown(identity.serial).c_str(), Shown(identity.firmware).c_str());
}

// Text form gives one line per area, with start and end as six hexadecimal digits. The JSON
// "layout" field is added in both modes.
void PrintLayout(const BoxLayout& layout, Report& report) {
    if (!report.Json()) {
        for (uint32_t area = 0; area < kLayoutAreaCount; ++area) {
            std::printf("%-15s 0x%06X-0x%06X\n", (LayoutAreaWord(area) + std::string(":")).c_str(),
                        layout.Start(area), layout.End(area));
        }
    }
    report.Fields().Object("layout", layout.Json());
}

// Walks blocks 0 to 2. While a program runs, the text shows no names. JSON still gets one entry
// per block, with programName null when no name was read.
void PrintPrograms(const ProgramNames& programs, Report& report) {
    std::vector<std::string> json;
    for (uint32_t block = 0; block < 3; ++block) {
        const std::optional<std::string>& name = programs.names[block];
        if (!report.Json()) {
            std::printf("%-15s %s\n", (MemoryBlockWord(block) + std::string(" program:")).c_str(),
                        programs.running ? "(not readable while a program runs)"
                        : name           ? ("\"" + Shown(*name) + "\"").c_str()
                                         : "(no program)");
        }
        JsonObject program;
        program.Text("block", MemoryBlockWord(block));
        name ? program.Text("programName", *name) : program.Null("programName");
        json.push_back(program.Json());
    }
    // A null running block becomes "none" in text and null in JSON.
    const char* running = programs.running ? MemoryBlockWord(*programs.running) : nullptr;
    if (!report.Json()) std::printf("running:        %s\n", running ? running : "none");
    report.Fields().Raw("programs", JsonArray(json));
    running ? report.Fields().Text("running", running) : report.Fields().Null("running");
}

// Reads the identity, then for a Tavo Interface the layout and then the program names. Any other
// box type ends with success after the identity, adding no layout or program fields.
int Info(KxDeviceHandle handle, Report& report) {
    if (!report.Json()) PrintIdentity(handle);
    if (!IsTavoInterface(GetKxDeviceTyp(handle))) return kSuccessStatus;  // no programs to show
    BoxLayout layout;
    if (const uint32_t result = ReadBoxLayout(handle, layout); result != 0) {
        return report.LibraryFailure("GetKxMemoryLayout", result);
    }
    PrintLayout(layout, report);
    // Checked between the two reads, so a stop after the layout still reports the layout but skips
    // the names.
    if (Report::StopPending()) return report.Stopped("the program names were not read");
    ProgramNames programs;
    if (const uint32_t result = ReadProgramNames(handle, programs); result != 0) {
        return report.LibraryFailure("GetKxProgramName", result);
    }
    PrintPrograms(programs, report);
    return kSuccessStatus;
}

}  // namespace

const Command kInfoCommand = {
    "info",
    kDeviceOption | kJsonOption,
    {},
    "type, name, serial, firmware, memory layout, program names, which runs",
    "Tells what the box is (type, name, serial number, firmware), its memory\n"
    "layout, the names of the programs in Flash 1, Flash 2 and RAM, and which\n"
    "of them runs.  The box names no program while one runs.",
    "kxload info -d COM1\n"
    "kxload info -d usb:12AB0303 --json",
    [](const Options& options, Report& report) {
        // RunWithDevice opens the box named in the options and returns Info's status.
        return RunWithDevice(options, report, [&](KxDeviceHandle handle) { return Info(handle, report); });
    },
};

}  // namespace kxload
