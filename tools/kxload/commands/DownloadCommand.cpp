// kxload download: reads the file as the dialog does, fits it to the layout
// the box reports, and downloads it with progress; a stop request (Ctrl-C,
// SIGTERM, SIGHUP) stops it after the current block.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "image/HexImage.h"
#include "kxlib/KxLib.h"
#include "tools/kxload/BoxLayout.h"
#include "tools/kxload/Commands.h"
#include "tools/kxload/Device.h"
#include "tools/kxload/HexRead.h"
#include "tools/kxload/Verify.h"
#include "tools/kxload/output/Progress.h"
#include "tools/kxload/output/Text.h"

namespace kxload {

namespace {

const Argument kFileArgument[] = {{"FILE", "the Intel HEX file"}};

struct Download {
    const Options& options;
    std::optional<uint32_t> wantedBlock;
    HexReadResult image;
    const uint8_t* bytes = nullptr;  // the image from imageMin on
    uint32_t blockStart = 0;         // where the box puts it
    std::string name;                // 80 bytes, Windows-1252, zero-padded
};

int64_t MillisecondsSince(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
}

// The name field as the dialog builds it: at most 80 bytes, zero-padded.
// Without --name the file's name serves.
std::string NameField(const Options& options, const std::string& file) {
    const std::string text = options.name ? *options.name : std::filesystem::path(file).filename().string();
    std::string field = Utf8ToCp1252(text).substr(0, KX_PROGRAM_NAME_SIZE);
    field.resize(KX_PROGRAM_NAME_SIZE, '\0');
    return field;
}

// Autostart is a Flash 1 matter: elsewhere the program is only stored.
uint32_t DownloadMode(const Options& options, uint32_t block, Report& report) {
    if (!options.autostart) return KX_DOWNLOAD_STORE;
    if (block == KX_MEM_FLASH1) return KX_DOWNLOAD_STORE_AND_START;
    report.Warning(std::string("--autostart is for Flash 1 only; the program in ") + MemoryBlockTitle(block) +
                   " is only stored");
    return KX_DOWNLOAD_STORE;
}

// The fit against the box's layout; 0, or the status of a refusal (reported).
int FitToBox(KxDeviceHandle handle, Download& job, Report& report) {
    BoxLayout layout;
    if (const uint32_t result = ReadBoxLayout(handle, layout); result != 0) {
        return report.LibraryFailure("GetKxMemoryLayout", result);
    }
    FitHexImage(job.image, layout.Blocks());
    if (!job.image.downloadReady) return report.Failure(Cp1252ToUtf8(job.image.fitMessage), kFailedStatus);
    const auto block = static_cast<uint32_t>(job.image.downloadBlock);
    job.blockStart = layout.Start(block);
    if (job.wantedBlock && *job.wantedBlock != block) {
        return report.Failure(std::string("the image is for ") + MemoryBlockTitle(block) + ", not for " +
                                  MemoryBlockTitle(*job.wantedBlock),
                              kFailedStatus);
    }
    return kSuccessStatus;
}

int Verify(KxDeviceHandle handle, const Download& job, Report& report) {
    Progress progress(ChooseProgressStyle(job.options.quiet), "verify");
    const auto started = std::chrono::steady_clock::now();
    const VerifyOutcome outcome =
        VerifyMemory(handle, job.blockStart, SentBytes(job.bytes, job.image.imageSize), [&](uint32_t done, uint32_t total) {
            progress.Update(done / KX_DOWNLOAD_BLOCK_SIZE, total / KX_DOWNLOAD_BLOCK_SIZE);
            return !Report::StopPending();
        });
    progress.Finish();
    report.Fields().Number("verifyMilliseconds", MillisecondsSince(started));
    if (outcome.stopped) return report.Stopped("the download is complete, the verify was not");
    if (outcome.code != 0) return report.LibraryFailure("GetKxMemoryData", outcome.code);
    report.Fields().Bool("verified", !outcome.differs);
    if (outcome.differs) {
        char message[128];
        std::snprintf(message, sizeof message, "verify failed at 0x%06X: the box holds %02X, the image %02X",
                      outcome.address, outcome.boxByte, outcome.sentByte);
        report.Fields().Number("mismatchAddress", outcome.address);
        return report.Failure(message, kFailedStatus);
    }
    if (!report.Json() && !job.options.quiet) std::printf("verified\n");
    return kSuccessStatus;
}

int Send(KxDeviceHandle handle, Download& job, Report& report) {
    if (const int status = FitToBox(handle, job, report); status != kSuccessStatus) return status;
    const auto block = static_cast<uint32_t>(job.image.downloadBlock);
    const uint32_t mode = DownloadMode(job.options, block, report);
    const std::string name = Cp1252ToUtf8(job.name.c_str());
    report.Fields()
        .Text("block", MemoryBlockWord(block))
        .Number("mode", mode)
        .Text("programName", name)
        .Number("blocks", DownloadBlockCount(job.image.imageSize));

    Progress progress(ChooseProgressStyle(job.options.quiet), "download");
    const auto started = std::chrono::steady_clock::now();
    const uint32_t result =
        DownloadKxProgramEx(handle, block, job.bytes, job.image.imageSize, mode, job.name.data(),
                            KX_PROGRAM_NAME_SIZE, Progress::DownloadCallback, &progress);
    progress.Finish();
    const int64_t milliseconds = MillisecondsSince(started);
    report.Fields().Number("milliseconds", milliseconds);
    if (result == KXLIB_ERR_CANCELED) {
        return report.Stopped(std::string(MemoryBlockTitle(block)) + " now holds no valid program; download again");
    }
    if (result != 0) return report.LibraryFailure("DownloadKxProgramEx", result);
    if (!report.Json() && !job.options.quiet) {
        std::printf("downloaded %u bytes into %s as \"%s\"%s in %.1f s\n", job.image.imageSize,
                    MemoryBlockTitle(block), Shown(name).c_str(),
                    mode == KX_DOWNLOAD_STORE_AND_START ? " (autostart)" : "", milliseconds / 1000.0);
    }
    return job.options.verify ? Verify(handle, job, report) : kSuccessStatus;
}

int RunDownload(const Options& options, Report& report) {
    const std::string& file = options.arguments[0];
    Download job{options, std::nullopt, {}, nullptr, 0, NameField(options, file)};
    if (options.block && !(job.wantedBlock = ParseMemoryBlock(*options.block))) {
        return report.UsageFailure("block '" + Shown(*options.block) + "' is not flash1, flash2 or ram");
    }
    AddDeviceField(options, report);
    report.Fields().Text("file", file);

    ImageBuffer image;
    CollectingObserver observer;
    ReadHexImage(file, image.get(), kImageBufferSize, job.image, observer);
    if (job.image.hexReadError != 0) return report.Failure(Cp1252ToUtf8(JoinHexMessages(observer)), kUsageStatus);
    report.Fields().Object("image", ImageJson(job.image));
    job.bytes = image.get() + job.image.imageMin;
    return OpenAndRun(options, report, [&](KxDeviceHandle handle) { return Send(handle, job, report); });
}

}  // namespace

const Command kDownloadCommand = {
    "download",
    kDeviceOption | kNameOption | kAutostartOption | kBlockOption | kVerifyOption | kJsonOption | kQuietOption,
    kFileArgument,
    "reads FILE, fits it to the box's layout and downloads it",
    "Reads FILE as KxLoader does, fits the image to the memory layout the box\n"
    "reports (Flash 1, Flash 2 or RAM: where the image starts) and downloads it\n"
    "under a name, with a progress bar.  An image that does not fit is refused\n"
    "with the reader's words before anything is sent.  --verify reads the\n"
    "block back with its own progress and names the first address that\n"
    "differs.  Ctrl-C, SIGTERM or SIGHUP stop it after the current block; the\n"
    "block then holds no valid program.",
    "kxload download counter.hex -d COM1 --name Z\u00E4hler --verify\n"
    "kxload download blink.hex -d usb:12AB34CD --autostart --json --quiet",
    RunDownload,
};

}  // namespace kxload
