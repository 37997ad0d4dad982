/*
 * Runs one download job on an opened box. PrepareBoxJob must come first: it opens the optional
 * log, reads the file and points job.bytes into the buffer. DownloadIntoBox then checks that the
 * device is a Tavo Interface and fits the image to a memory block. Next it downloads, reporting
 * blocks to BoxProgress in the phase "download", and with --verify it reads the memory back in the
 * phase "verify". Failures are recorded in BoxResult instead of being returned. A pending stop is
 * honoured only when the job sets stopOnRequest.
 */
#include "tools/kxload/boxes/BoxDownload.h"

#include <chrono>

#include "tools/kxload/Commands.h"
#include "tools/kxload/DownloadSteps.h"
#include "tools/kxload/Verify.h"
#include "tools/kxload/output/Text.h"
#include "tools/kxload/platform/Console.h"

namespace kxload {

namespace {

using Clock = std::chrono::steady_clock;

int64_t MillisecondsSince(Clock::time_point started) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
}

// Without stopOnRequest, a pending stop is ignored.
bool StopAsked(const BoxJob& job) { return job.stopOnRequest && PendingStop() != StopRequest::None; }

// Holds references only; it lives on DownloadIntoBox's stack for the length of the download call.
struct CallbackContext {
    const BoxJob& job;
    BoxProgress& progress;
};

// Returning 1 asks the library to cancel the download.
int DownloadCallback(void* context, uint32_t done, uint32_t total) {
    auto& callback = *static_cast<CallbackContext*>(context);
    callback.progress.Blocks(done, total);
    return StopAsked(callback.job) ? 1 : 0;
}

void Verify(KxDeviceHandle handle, const BoxJob& job, uint32_t blockStart, BoxResult& result,
            BoxProgress& progress) {
    progress.Phase("verify");
    const auto started = Clock::now();
    const VerifyOutcome outcome = VerifyMemory(handle, blockStart, SentBytes(job.bytes, job.image.imageSize),
                                               [&](uint32_t done, uint32_t total) {
                                                   // Byte counts become whole blocks, rounding down, so
                                                   // a partly read block is not yet counted.
                                                   progress.Blocks(done / KX_DOWNLOAD_BLOCK_SIZE,
                                                                   total / KX_DOWNLOAD_BLOCK_SIZE);
                                                   return !StopAsked(job);
                                               });
    result.verifyMilliseconds = MillisecondsSince(started);
    // A stop here comes after a complete download, and the status follows the kind of stop that is
    // pending.
    if (outcome.stopped) return result.Fail("the download is complete, the verify was not", StopStatus(PendingStop()));
    if (outcome.code != 0) return result.FailInLibrary("GetKxMemoryData", outcome.code);
    // verified stays false after a difference, and the address of the first differing byte is
    // kept.
    result.verified = !outcome.differs;
    if (outcome.differs) {
        result.mismatchAddress = outcome.address;
        result.Fail(VerifyMismatchText(outcome), kFailedStatus);
    }
}

}  // namespace

int PrepareBoxJob(BoxJob& job, ImageBuffer& buffer, DownloadLog& log, Report& report) {
    // The first plain argument must be present; it names the file.
    const std::string& file = job.options.arguments[0];
    report.Fields().Text("file", file);
    // The log is opened before the file is read. Failing to open it is a usage failure.
    if (job.options.log) {
        if (const std::string problem = log.Open(*job.options.log, file); !problem.empty()) {
            return report.Failure("cannot log to " + *job.options.log + ": " + problem, kUsageStatus);
        }
    }
    if (const int status = ReadDownloadFile(file, buffer, job.image, report); status != kSuccessStatus) return status;
    // job.bytes points into `buffer`, so the buffer must outlive every use of the job.
    job.bytes = buffer.get() + job.image.imageMin;
    return kSuccessStatus;
}

void DownloadIntoBox(KxDeviceHandle handle, const BoxJob& job, BoxResult& result, BoxProgress& progress) {
    // The identity is read first, so any other device is refused before its memory layout is read.
    result.identity = ReadDeviceIdentity(handle);
    if (!IsTavoInterface(result.identity->type)) {
        return result.Fail("not a Tavo Interface: " + result.identity->name, kFailedStatus);
    }
    // The job is const, so the fit gets its own copy of the image.
    HexReadResult image = job.image;  // the fit writes into it
    const ImageFit fit = FitImageToBox(handle, image, job.wantedBlock);
    // A failed layout read is a library failure; an image that does not fit is refused with the
    // fit's own reason.
    if (fit.layoutCode != 0) return result.FailInLibrary("GetKxMemoryLayout", fit.layoutCode);
    if (!fit.Fits()) return result.Fail(fit.refusal, kFailedStatus);
    result.block = fit.block;
    result.mode = DownloadModeFor(job.options, fit.block);
    result.programName = Cp1252ToUtf8(job.nameField.c_str());
    // Rounded up, e.g. two blocks plus one byte take three blocks.
    result.blocks = (job.image.imageSize + KX_DOWNLOAD_BLOCK_SIZE - 1) / KX_DOWNLOAD_BLOCK_SIZE;

    progress.Phase("download");
    CallbackContext context{job, progress};
    const auto started = Clock::now();
    const uint32_t code = DownloadKxProgramEx(handle, fit.block, job.bytes, job.image.imageSize, result.mode,
                                              job.nameField.data(), KX_PROGRAM_NAME_SIZE, DownloadCallback, &context);
    result.milliseconds = MillisecondsSince(started);
    // A cancelled download leaves the chosen block without a valid program, and the status follows
    // the pending stop.
    if (code == KXLIB_ERR_CANCELED) {
        return result.Fail(std::string(MemoryBlockTitle(fit.block)) + " now holds no valid program; download again",
                           StopStatus(PendingStop()));
    }
    if (code != 0) return result.FailInLibrary("DownloadKxProgramEx", code);
    // Verifying starts only after a successful download and reads from the start of the chosen
    // block.
    if (job.options.verify) Verify(handle, job, fit.blockStart, result, progress);
}

}  // namespace kxload
