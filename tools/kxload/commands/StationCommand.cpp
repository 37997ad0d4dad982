// kxload station: a programming station.  Waits for boxes and downloads FILE
// into each new one as it appears, with a line per box, the log, and a
// summary once a stop request ends it.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/kxload/Commands.h"
#include "tools/kxload/Device.h"
#include "tools/kxload/DownloadSteps.h"
#include "tools/kxload/boxes/BoxTable.h"
#include "tools/kxload/boxes/Station.h"
#include "tools/kxload/output/Text.h"

namespace kxload {

namespace {

const Argument kFileArgument[] = {{"FILE", "the Intel HEX file"}};

// Counts each result that is not a success, as stopped when its ResultWord is "stopped" and as
// failed otherwise. With 5 results, 1 failed and 1 stopped, this prints "5 box(es) served: 3 ok, 1
// failed, 1 stopped". It ends with report.Stopped in every case.
int Summarise(const std::vector<BoxResult>& results, const Options& options, Report& report) {
    size_t failed = 0, stopped = 0;
    for (const BoxResult& result : results) {
        if (result.status == kSuccessStatus) continue;
        ++(std::string(result.ResultWord()) == "stopped" ? stopped : failed);
    }
    // The boxes go into the JSON fields in text mode too, not only with --json.
    report.Fields().Raw("boxes", BoxesJson(results));
    if (!report.Json() && !options.quiet) {
        const std::string stoppedPart = stopped == 0 ? "" : ", " + std::to_string(stopped) + " stopped";
        // The table is left out when no box was served, so only the count line shows.
        std::printf("\n%s%zu box(es) served: %zu ok, %zu failed%s\n", results.empty() ? "" : BoxTable(results).c_str(),
                    results.size(), results.size() - failed - stopped, failed, stoppedPart.c_str());
    }
    return report.Stopped("the station is closed");
}

int RunStation(const Options& options, Report& report) {
    std::string problem;
    const std::optional<BoxChoice> choice = ParseBoxChoice(options, problem);
    if (!choice) return report.UsageFailure(problem);
    std::optional<uint32_t> wantedBlock;
    // With no --block, wantedBlock stays empty; a block given but not recognised is a usage
    // failure.
    if (options.block && !(wantedBlock = ParseMemoryBlock(*options.block))) {
        return report.UsageFailure("block '" + Shown(*options.block) + "' is not flash1, flash2 or ram");
    }
    DownloadLog log;
    ImageBuffer buffer;
    BoxJob job{options, wantedBlock, {}, nullptr, ProgramNameField(options, options.arguments[0]), false};
    // The job and image are prepared before the library object is made, so a problem with FILE
    // ends the command before the station starts.
    if (const int status = PrepareBoxJob(job, buffer, log, report); status != kSuccessStatus) return status;

    Library library;
    // The last field lets progress lines print only in text mode without --quiet.
    const StationSetup setup{job, *choice, log, report, !report.Json() && !options.quiet};
    // The qualified name picks the overload that takes a StationSetup, not this file's RunStation
    // taking options and a report.
    return Summarise(kxload::RunStation(setup), options, report);
}

}  // namespace

const Command kStationCommand = {
    "station",
    kOnlyOption | kNameOption | kAutostartOption | kBlockOption | kVerifyOption | kLogOption | kJsonOption |
        kQuietOption,
    kFileArgument,
    "waits for boxes and downloads FILE into each new one as it appears",
    "A programming station: waits for boxes and downloads FILE into each new\n"
    "box once, as it appears: a box or a VU Vede Vazi plugged in on USB (with\n"
    "the boxes it reaches by radio), or a COM port that starts answering.  A\n"
    "box that stays connected is not programmed twice; one pulled out and\n"
    "plugged in again is.  A line per box tells when it came, how it went and\n"
    "when it went; --log appends a JSON line per box to FILE.  Ctrl-C, SIGTERM\n"
    "or SIGHUP end the station once the running downloads have ended, with a\n"
    "summary.",
    "kxload station firmware.hex --verify --log station.log\n"
    "kxload station blink.hex --only usb --autostart",
    RunStation,
};

}  // namespace kxload
