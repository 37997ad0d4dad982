// kxload download FILE -d DEV [--name TEXT] [--autostart] [--block B] [--verify]
// [--json] [--quiet]: reads the file as the dialog does, fits it to the layout
// the box reports, and downloads it with progress; Ctrl-C stops it after the
// current block.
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
#include "tools/kxload/platform/Interrupt.h"
#include "tools/kxload/Progress.h"
#include "tools/kxload/Verify.h"

namespace kxload {

namespace {

// Per-run state shared by Send and its helpers. FitToBox rewrites image and sets blockStart. bytes
// points into the buffer RunDownload reads into, so a Download is only usable during that call.
struct Download {
    // Refers to the Options inside RunDownload's optional.
    const Options& options;
    // Set from --block. When present, FitToBox refuses an image that lands in another block.
    std::optional<uint32_t> wantedBlock;
    HexReadResult image;
    const uint8_t* bytes = nullptr;  // the image from imageMin on
    uint32_t blockStart = 0;         // where the box puts it
    std::string name;                // 80 bytes, Windows-1252, zero-padded
};

// The last part of a UTF-8 path, in UTF-8: a narrow file name is not UTF-8
// to the standard library on every system.
std::string FileNameOf(const std::string& path) {
    // The u8string is built byte by byte so the path is taken as UTF-8. For example,
    // "dir/prog.hex" gives "prog.hex".
    const std::u8string name = std::filesystem::path(std::u8string(path.begin(), path.end())).filename().u8string();
    return std::string(name.begin(), name.end());
}

// The name field as the dialog builds it: at most 80 bytes, zero-padded.
// Without --name the file's name serves.
std::string NameField(const Options& options, const std::string& file) {
    const std::string text = options.name ? *options.name : FileNameOf(file);
    // Truncation follows conversion, so the limit counts bytes of the Windows-1252 text. A 90-byte
    // converted name keeps its first KX_PROGRAM_NAME_SIZE bytes.
    std::string field = Utf8ToCp1252(text).substr(0, KX_PROGRAM_NAME_SIZE);
    // Shorter names are padded with zeros, so the field is always exactly KX_PROGRAM_NAME_SIZE
    // bytes. That is what lets job.name.data() go to the library with that size.
    field.resize(KX_PROGRAM_NAME_SIZE, '\0');
    return field;
}

// Autostart is a Flash 1 matter: elsewhere the program is only stored.
uint32_t DownloadMode(const Options& options, uint32_t block) {
    if (!options.autostart) return KX_DOWNLOAD_STORE;
    if (block == KX_MEM_FLASH1) return KX_DOWNLOAD_STORE_AND_START;
    // Autostart outside Flash 1 is not an error. The note goes to standard error and the download
    // proceeds as store only.
    std::fprintf(stderr, "kxload: --autostart is for Flash 1 only; the program in %s is only stored\n",
                 MemoryBlockTitle(block));
    return KX_DOWNLOAD_STORE;
}

// The fit against the box's layout; 0, or the status of a refusal (reported).
int FitToBox(KxDeviceHandle handle, Download& job, Report& report) {
    BoxLayout layout;
    if (const uint32_t result = ReadBoxLayout(handle, layout); result != 0) {
        return report.LibraryFailure("GetKxMemoryLayout", result, kFailedStatus);
    }
    // FitHexImage writes its verdict into job.image: downloadReady and downloadBlock, and
    // fitMessage in Windows-1252 on refusal.
    FitHexImage(job.image, layout.Blocks());
    if (!job.image.downloadReady) return report.Failure(Cp1252ToUtf8(job.image.fitMessage), kFailedStatus);
    const auto block = static_cast<uint32_t>(job.image.downloadBlock);
    job.blockStart = layout.Start(block);
    // The --block check comes after the fit, so the refusal names the block the image really fits.
    if (job.wantedBlock && *job.wantedBlock != block) {
        return report.Failure(std::string("the image is for ") + MemoryBlockTitle(block) + ", not for " +
                                  MemoryBlockTitle(*job.wantedBlock),
                              kFailedStatus);
    }
    return kSuccessStatus;
}

int Verify(KxDeviceHandle handle, const Download& job, Report& report) {
    // Reads the box back from the block's start and compares it with the imageSize bytes sent from
    // imageMin on.
    const VerifyOutcome outcome = VerifyMemory(handle, job.blockStart, SentBytes(job.bytes, job.image.imageSize));
    // Here the program is already stored; only the read-back was cut short, hence its own message.
    if (outcome.interrupted) {
        return report.Failure("interrupted: the download is complete, the verify was not", kInterruptedStatus);
    }
    if (outcome.code != 0) return report.LibraryFailure("GetKxMemoryData", outcome.code, kFailedStatus);
    // "verified" is recorded only when the comparison reached an answer.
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
    // The fit must run first: it sets downloadBlock and blockStart, which everything below reads.
    if (const int status = FitToBox(handle, job, report); status != kSuccessStatus) return status;
    const auto block = static_cast<uint32_t>(job.image.downloadBlock);
    const uint32_t mode = DownloadMode(job.options, block);
    // The fields are recorded before the transfer, so a failed or interrupted run still reports
    // what was attempted.
    report.Fields()
        .Text("block", MemoryBlockWord(block))
        .Number("mode", mode)
        .Text("name", Cp1252ToUtf8(job.name.c_str()))
        .Number("bytes", job.image.imageSize)
        .Number("blocks", DownloadBlockCount(job.image.imageSize));

    // Stays in scope through Verify as well, which is why Verify can report an interruption of its
    // own.
    InterruptScope interrupts;
    DownloadProgress progress(ChooseProgressStyle(job.options.quiet));
    const auto started = std::chrono::steady_clock::now();
    const uint32_t result =
        DownloadKxProgramEx(handle, block, job.bytes, job.image.imageSize, mode, job.name.data(),
                            KX_PROGRAM_NAME_SIZE, DownloadProgress::Callback, &progress);
    // Closes the progress output before any summary or error is printed.
    progress.Finish();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    report.Fields().Number("milliseconds", milliseconds.count());
    // A cancelled transfer leaves the block without a valid program, so the message asks for a new
    // download.
    if (result == KXLIB_ERR_CANCELED) {
        return report.Failure(std::string("interrupted: ") + MemoryBlockTitle(block) +
                                  " now holds no valid program; download again",
                              kInterruptedStatus);
    }
    if (result != 0) return report.LibraryFailure("DownloadKxProgramEx", result, kFailedStatus);
    if (!report.Json() && !job.options.quiet) {
        // Elapsed time prints in seconds with one decimal. For example, 2340 ms prints as 2.3 s.
        std::printf("downloaded %u bytes into %s as \"%s\"%s in %.1f s\n", job.image.imageSize,
                    MemoryBlockTitle(block), Cp1252ToUtf8(job.name.c_str()).c_str(),
                    mode == KX_DOWNLOAD_STORE_AND_START ? " (autostart)" : "", milliseconds.count() / 1000.0);
    }
    // Verify runs only after a successful download, and its status becomes the result.
    return job.options.verify ? Verify(handle, job, report) : kSuccessStatus;
}

}  // namespace

int RunDownload(int argc, char** argv) {
    const unsigned allowed = kDeviceOption | kJsonOption | kQuietOption | kNameOption | kAutostartOption |
                             kBlockOption | kVerifyOption;
    const std::optional<Options> options = ParseOptions(argc, argv, allowed, 1);
    if (!options) return kWrongArguments;
    // The name comes from --name or the file argument before the file is read.
    Download job{*options, std::nullopt, {}, nullptr, 0, NameField(*options, options->arguments[0])};
    // An unknown --block word is a usage error before any file is read or device opened.
    if (options->block && !(job.wantedBlock = ParseMemoryBlock(*options->block))) return kWrongArguments;

    ImageBuffer image;
    CollectingObserver observer;
    // The file is read before a device is opened, so a bad file never costs a connection.
    ReadHexImage(options->arguments[0], image.get(), kImageBufferSize, job.image, observer);
    if (job.image.hexReadError != 0) {
        // A Report is made here because RunWithDevice, which supplies one otherwise, is not
        // reached.
        Report report(options->json);
        return report.Finish(report.Failure(Cp1252ToUtf8(JoinHexMessages(observer)), kUsageStatus));
    }
    // Skips everything below the image's lowest address, so the transfer starts at imageMin and
    // spans imageSize bytes.
    job.bytes = image.get() + job.image.imageMin;
    // job is captured by reference and lives until RunWithDevice returns.
    return RunWithDevice(*options, [&](KxDeviceHandle handle, Report& report) { return Send(handle, job, report); });
}

}  // namespace kxload
