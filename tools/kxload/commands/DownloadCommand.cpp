// kxload download: reads the file as the dialog does, fits it to the layout
// the box reports, and downloads it with progress; a stop request (Ctrl-C,
// SIGTERM, SIGHUP) stops it after the current block.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "image/HexImage.h"
#include "kxlib/KxLib.h"
#include "tools/kxload/Commands.h"
#include "tools/kxload/Device.h"
#include "tools/kxload/DownloadSteps.h"
#include "tools/kxload/HexRead.h"
#include "tools/kxload/Verify.h"
#include "tools/kxload/boxes/DownloadAll.h"
#include "tools/kxload/output/Progress.h"
#include "tools/kxload/output/Text.h"

namespace kxload {

namespace {

const Argument kFileArgument[] = {{"FILE", "the Intel HEX file"}};

// Carries one download through Send and Verify. wantedBlock comes from --block, image and bytes
// from the file read, and blockStart only from a successful FitToBox.
struct Download {
    const Options& options;
    std::optional<uint32_t> wantedBlock;
    HexReadResult image;
    // Points into the ImageBuffer local to RunDownload, so it is valid only while that call runs.
    const uint8_t* bytes = nullptr;  // the image from imageMin on
    uint32_t blockStart = 0;         // where the box puts it
    std::string name;                // 80 bytes, Windows-1252, zero-padded
};

int64_t MillisecondsSince(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
}

// Warns when --autostart will not take effect for this block, then takes the mode from
// DownloadModeFor.
uint32_t DownloadMode(const Options& options, uint32_t block, Report& report) {
    if (AutostartIgnored(options, block)) {
        report.Warning(std::string("--autostart is for Flash 1 only; the program in ") + MemoryBlockTitle(block) +
                       " is only stored");
    }
    return DownloadModeFor(options, block);
}

// The fit against the box's layout; 0, or the status of a refusal (reported).
int FitToBox(KxDeviceHandle handle, Download& job, Report& report) {
    const ImageFit fit = FitImageToBox(handle, job.image, job.wantedBlock);
    // A layout that could not be read is reported as a library failure before any refusal.
    // blockStart is set only once the image fits.
    if (fit.layoutCode != 0) return report.LibraryFailure("GetKxMemoryLayout", fit.layoutCode);
    if (!fit.Fits()) return report.Failure(fit.refusal, kFailedStatus);
    job.blockStart = fit.blockStart;
    return kSuccessStatus;
}

// Reads back imageSize bytes from blockStart and compares them with what was sent. Progress is
// shown in whole download blocks, so bytes are divided by KX_DOWNLOAD_BLOCK_SIZE. The callback
// returns false to end the read once a stop is pending.
int Verify(KxDeviceHandle handle, const Download& job, Report& report) {
    Progress progress(ChooseProgressStyle(job.options.quiet), "verify");
    const auto started = std::chrono::steady_clock::now();
    const VerifyOutcome outcome =
        VerifyMemory(handle, job.blockStart, SentBytes(job.bytes, job.image.imageSize), [&](uint32_t done, uint32_t total) {
            progress.Update(done / KX_DOWNLOAD_BLOCK_SIZE, total / KX_DOWNLOAD_BLOCK_SIZE);
            return !Report::StopPending();
        });
    progress.Finish();
    // Recorded before the outcome is examined, so the time is present even when the verify stopped
    // or failed.
    report.Fields().Number("verifyMilliseconds", MillisecondsSince(started));
    // The download itself already succeeded, so only the check is missing.
    if (outcome.stopped) return report.Stopped("the download is complete, the verify was not");
    if (outcome.code != 0) return report.LibraryFailure("GetKxMemoryData", outcome.code);
    // Set only when the read-back completed, so a library failure leaves "verified" absent.
    report.Fields().Bool("verified", !outcome.differs);
    if (outcome.differs) {
        report.Fields().Number("mismatchAddress", outcome.address);
        return report.Failure(VerifyMismatchText(outcome), kFailedStatus);
    }
    if (!report.Json() && !job.options.quiet) std::printf("verified\n");
    return kSuccessStatus;
}

// Order: fit to the box's layout, choose the mode, fill the report fields, download, then
// optionally verify. Any non-success status ends the chain early.
int Send(KxDeviceHandle handle, Download& job, Report& report) {
    if (const int status = FitToBox(handle, job, report); status != kSuccessStatus) return status;
    const auto block = static_cast<uint32_t>(job.image.downloadBlock);
    const uint32_t mode = DownloadMode(job.options, block, report);
    // The UTF-8 copy is only for display and JSON; the Windows-1252, padded job.name is what goes
    // to the box.
    const std::string name = Cp1252ToUtf8(job.name.c_str());
    report.Fields()
        .Text("block", MemoryBlockWord(block))
        .Number("mode", mode)
        .Text("programName", name)
        .Number("blocks", DownloadBlockCount(job.image.imageSize));

    Progress progress(ChooseProgressStyle(job.options.quiet), "download");
    const auto started = std::chrono::steady_clock::now();
    // Progress::DownloadCallback receives &progress as its context. It reports blocks and can
    // cancel, which yields KXLIB_ERR_CANCELED.
    const uint32_t result =
        DownloadKxProgramEx(handle, block, job.bytes, job.image.imageSize, mode, job.name.data(),
                            KX_PROGRAM_NAME_SIZE, Progress::DownloadCallback, &progress);
    progress.Finish();
    const int64_t milliseconds = MillisecondsSince(started);
    report.Fields().Number("milliseconds", milliseconds);
    // A cancelled download has already overwritten part of the block, so the message tells the
    // user to download again.
    if (result == KXLIB_ERR_CANCELED) {
        return report.Stopped(std::string(MemoryBlockTitle(block)) + " now holds no valid program; download again");
    }
    if (result != 0) return report.LibraryFailure("DownloadKxProgramEx", result);
    if (!report.Json() && !job.options.quiet) {
        std::printf("downloaded %u bytes into %s as \"%s\"%s in %.1f s\n", job.image.imageSize,
                    MemoryBlockTitle(block), Shown(name).c_str(),
                    mode == KX_DOWNLOAD_STORE_AND_START ? " (autostart)" : "", milliseconds / 1000.0);
    }
    // Verify runs only after a successful download and only with --verify.
    return job.options.verify ? Verify(handle, job, report) : kSuccessStatus;
}

// Usage errors are found before any file or box is opened. --all branches off before the
// single-box checks, and --only or --log without it is refused.
int RunDownload(const Options& options, Report& report) {
    const std::string& file = options.arguments[0];
    // Aggregate order: options, no wanted block yet, empty read result, no bytes, block start 0,
    // then the 80-byte name field.
    Download job{options, std::nullopt, {}, nullptr, 0, ProgramNameField(options, file)};
    if (options.block && !(job.wantedBlock = ParseMemoryBlock(*options.block))) {
        return report.UsageFailure("block '" + Shown(*options.block) + "' is not flash1, flash2 or ram");
    }
    if (WantsManyBoxes(options)) return DownloadToManyBoxes(options, job.wantedBlock, report);
    if (options.only || options.log) return report.UsageFailure("--only and --log go with --all");
    AddDeviceField(options, report);
    report.Fields().Text("file", file);

    ImageBuffer image;
    if (const int status = ReadDownloadFile(file, image, job.image, report); status != kSuccessStatus) return status;
    // The buffer is indexed by address, so the image's data begins at offset imageMin.
    job.bytes = image.get() + job.image.imageMin;
    // OpenAndRun opens the chosen box and hands its handle to Send, whose status becomes the
    // command's status.
    return OpenAndRun(options, report, [&](KxDeviceHandle handle) { return Send(handle, job, report); });
}

}  // namespace

// Allows the single-box options plus --all, --only and --log for the many-box path, with one FILE
// argument.
const Command kDownloadCommand = {
    "download",
    kDeviceOption | kAllOption | kOnlyOption | kNameOption | kAutostartOption | kBlockOption | kVerifyOption |
        kLogOption | kJsonOption | kQuietOption,
    kFileArgument,
    "reads FILE, fits it to the box's layout and downloads it",
    "Reads FILE as KxLoader does, fits the image to the memory layout the box\n"
    "reports (Flash 1, Flash 2 or RAM: where the image starts) and downloads it\n"
    "under a name, with a progress bar.  An image that does not fit is refused\n"
    "with the reader's words before anything is sent.  --verify reads the\n"
    "block back with its own progress and names the first address that\n"
    "differs.  Ctrl-C, SIGTERM or SIGHUP stop it after the current block; the\n"
    "block then holds no valid program.\n"
    "--all downloads into every box that answers (the Tavo Interfaces on USB\n"
    "and by radio, and the COM ports that exist and answer; --only narrows it,\n"
    "several -d name the boxes) all at once, with a line of progress per box\n"
    "and a table at the end; it exits 0 only when every box succeeded.  --log\n"
    "appends a JSON line per box to FILE.",
    "kxload download counter.hex -d COM1 --name Z\u00E4hler --verify\n"
    "kxload download blink.hex -d usb:12AB34CD --autostart --json --quiet\n"
    "kxload download firmware.hex --all --verify --log flashed.log\n"
    "kxload download firmware.hex --all --only usb,rf",
    RunDownload,
};

}  // namespace kxload
