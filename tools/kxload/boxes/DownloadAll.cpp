/*
 * Runs a download to many boxes from start to end. It checks --only and every -d name, then
 * prepares the job (image, name field, log) before touching any box. It then finds the boxes,
 * serves them all under a progress board, logs each box as it ends, and turns the results into
 * output and an exit status. A stop request is checked after preparing and after finding, so an
 * early stop downloads nothing.
 */
#include "tools/kxload/boxes/DownloadAll.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "tools/kxload/Commands.h"
#include "tools/kxload/Device.h"
#include "tools/kxload/DownloadSteps.h"
#include "tools/kxload/boxes/BoxFinder.h"
#include "tools/kxload/boxes/BoxRun.h"
#include "tools/kxload/boxes/BoxTable.h"
#include "tools/kxload/boxes/DownloadLog.h"
#include "tools/kxload/output/Text.h"

namespace kxload {

namespace {

// Every -d must name a device before anything starts.
bool NamesAreDevices(const Options& options, std::string& problem) {
    for (const std::string& device : options.devices) {
        if (!ParseDeviceName(device)) {
            problem = "'" + Shown(device) + "' names no device: COM1..COM4, usb:N or usb:SERIAL";
            return false;
        }
    }
    return true;
}

// What failed, box by box, on standard error; the log's troubles as warnings.
int Conclude(const std::vector<BoxResult>& results, const std::vector<std::string>& logTroubles,
             const Options& options, Report& report) {
    // Every log trouble becomes a warning, even when every box succeeded.
    for (const std::string& trouble : logTroubles) report.Warning("the log: " + trouble);
    size_t failed = 0;
    bool stopped = false;
    bool autostartIgnored = false;
    for (const BoxResult& result : results) {
        // Checked for each box that has a block, failed ones included.
        autostartIgnored = autostartIgnored || (result.block && AutostartIgnored(options, *result.block));
        if (result.status == kSuccessStatus) continue;
        stopped = stopped || result.status > 128;
        ++failed;
        report.Note(result.device + ": " + result.message);
    }
    if (autostartIgnored) report.Warning("--autostart is for Flash 1 only; a program elsewhere is only stored");
    // The boxes array goes into the report fields in every case; the table goes to standard output
    // only without --json and --quiet.
    report.Fields().Raw("boxes", BoxesJson(results));
    if (!report.Json() && !options.quiet) std::fputs(BoxTable(results).c_str(), stdout);
    // A stop outranks failures, and failures outrank log troubles (for example "2 of 5 boxes
    // failed"). Log troubles alone fail a run only when every box succeeded.
    if (stopped) return report.Stopped("a box stopped in the middle holds no valid program; download again");
    if (failed != 0) {
        return report.Failure(std::to_string(failed) + " of " + std::to_string(results.size()) + " boxes failed",
                              kFailedStatus);
    }
    if (!logTroubles.empty()) return report.Failure("the log misses lines", kFailedStatus);
    return kSuccessStatus;
}

}  // namespace

bool WantsManyBoxes(const Options& options) { return options.all || options.devices.size() > 1; }

int DownloadToManyBoxes(const Options& options, std::optional<uint32_t> wantedBlock, Report& report) {
    std::string problem;
    const std::optional<BoxChoice> choice = ParseBoxChoice(options, problem);
    if (!choice || !NamesAreDevices(options, problem)) return report.UsageFailure(problem);
    DownloadLog log;
    ImageBuffer buffer;
    // The image fields stay empty until PrepareBoxJob fills them; stopOnRequest keeps its default.
    BoxJob job{options, wantedBlock, {}, nullptr, ProgramNameField(options, options.arguments[0])};
    if (const int status = PrepareBoxJob(job, buffer, log, report); status != kSuccessStatus) return status;
    if (Report::StopPending()) return report.Stopped("nothing was done");

    Library library;
    std::vector<BoxTarget> targets = FindBoxes(*choice, report);
    if (Report::StopPending()) return report.Stopped("nothing was done");
    // With -d this is never reached empty, since a name that finds nothing still yields a failed
    // target.
    if (targets.empty()) return report.Failure("no box answers", kNoDeviceStatus);

    std::vector<std::string> labels;
    for (const BoxTarget& target : targets) labels.push_back(target.result.device);
    ProgressBoard board(ChooseProgressStyle(options.quiet), labels);
    // ended runs on the boxes' threads, so the mutex guards logTroubles; each call appends its own
    // box's line.
    std::mutex troubleMutex;
    std::vector<std::string> logTroubles;
    ServeAllBoxes(
        targets, job, board,
        [&](size_t i) {
            if (!log.Active()) return;
            if (std::string trouble = log.Append(targets[i].result); !trouble.empty()) {
                std::lock_guard lock(troubleMutex);
                logTroubles.push_back(targets[i].result.device + ": " + trouble);
            }
        },
        [&] { board.Draw(); });
    // Draws the board's last state before Conclude prints the table.
    board.Finish();

    std::vector<BoxResult> results;
    for (const BoxTarget& target : targets) results.push_back(target.result);
    return Conclude(results, logTroubles, options, report);
}

}  // namespace kxload
