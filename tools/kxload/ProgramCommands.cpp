// kxload start -d DEV flash1|flash2|ram, kxload stop -d DEV: run a stored
// program, stop the running one.
#include <cstdio>
#include <optional>

#include "kxlib/KxLib.h"
#include "tools/kxload/Commands.h"
#include "tools/kxload/Device.h"

namespace kxload {

int RunStart(int argc, char** argv) {
    // The block word is checked before RunWithDevice opens anything, so a wrong word such as
    // "flash3" is refused without touching a device.
    const std::optional<Options> options = ParseOptions(argc, argv, kDeviceOption | kJsonOption, 1);
    if (!options) return kWrongArguments;
    const std::optional<uint32_t> block = ParseMemoryBlock(options->arguments[0]);
    if (!block) return kWrongArguments;
    return RunWithDevice(*options, [&](KxDeviceHandle handle, Report& report) {
        // The field is set before the start call, so the JSON object names the block even when the
        // start fails.
        report.Fields().Text("block", MemoryBlockWord(*block));
        // The block is 0, 1 or 2, as ParseMemoryBlock returned it.
        if (const uint32_t result = StartKxProgram(handle, *block); result != 0) {
            return report.LibraryFailure("StartKxProgram", result, kFailedStatus);
        }
        if (!report.Json()) std::printf("started the program in %s\n", MemoryBlockTitle(*block));
        return kSuccessStatus;
    });
}

int RunStop(int argc, char** argv) {
    // stop takes no plain argument; the library stops whatever program runs.
    const std::optional<Options> options = ParseOptions(argc, argv, kDeviceOption | kJsonOption, 0);
    if (!options) return kWrongArguments;
    return RunWithDevice(*options, [](KxDeviceHandle handle, Report& report) {
        if (const uint32_t result = StopKxProgram(handle); result != 0) {
            return report.LibraryFailure("StopKxProgram", result, kFailedStatus);
        }
        // With --json, success shows only in the final object that Report::Finish prints.
        if (!report.Json()) std::printf("stopped\n");
        return kSuccessStatus;
    });
}

}  // namespace kxload
