// kxload start and stop: run a stored program, stop the running one.
#include <cstdio>
#include <optional>

#include "kxlib/KxLib.h"
#include "tools/kxload/Commands.h"
#include "tools/kxload/Device.h"

namespace kxload {

namespace {

// The name shows the three accepted words in the usage line and help.
const Argument kBlockArgument[] = {{"flash1|flash2|ram", "the memory block whose program starts"}};

int Start(const Options& options, Report& report) {
    // The block is parsed before any device is opened, so a wrong word is a usage failure without
    // touching the box.
    const std::optional<uint32_t> block = ParseMemoryBlock(options.arguments[0]);
    if (!block) return report.UsageFailure("block '" + options.arguments[0] + "' is not flash1, flash2 or ram");
    return RunWithDevice(options, report, [&](KxDeviceHandle handle) {
        report.Fields().Text("block", MemoryBlockWord(*block));
        // Any nonzero result is a library failure; the text line comes only after success.
        if (const uint32_t result = StartKxProgram(handle, *block); result != 0) {
            return report.LibraryFailure("StartKxProgram", result);
        }
        if (!report.Json()) std::printf("started the program in %s\n", MemoryBlockTitle(*block));
        return kSuccessStatus;
    });
}

// Stop takes no argument, so the device option alone decides which box it acts on.
int Stop(const Options& options, Report& report) {
    return RunWithDevice(options, report, [&](KxDeviceHandle handle) {
        if (const uint32_t result = StopKxProgram(handle); result != 0) {
            return report.LibraryFailure("StopKxProgram", result);
        }
        if (!report.Json()) std::printf("stopped\n");
        return kSuccessStatus;
    });
}

}  // namespace

const Command kStartCommand = {
    "start",
    kDeviceOption | kJsonOption,
    kBlockArgument,
    "starts a stored program",
    "Starts the program stored in Flash 1, Flash 2 or RAM.  The box refuses\n"
    "while a program runs, and for a block without a program.",
    "kxload start -d COM1 flash2",
    Start,
};

const Command kStopCommand = {
    "stop",
    kDeviceOption | kJsonOption,
    {},
    "stops the running program",
    "Stops the program that runs on the box; the box refuses when none runs.",
    "kxload stop -d usb:0",
    Stop,
};

}  // namespace kxload
