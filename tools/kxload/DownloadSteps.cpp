/*
 * Download steps as free functions that callers combine. ReadDownloadFile reports into a Report.
 * FitImageToBox instead returns an ImageFit and reports nothing, so each caller chooses how to
 * report a layout error or refusal.
 */
#include "tools/kxload/DownloadSteps.h"

#include <filesystem>

#include "tools/kxload/BoxLayout.h"
#include "tools/kxload/Commands.h"
#include "tools/kxload/output/Text.h"

namespace kxload {

int ReadDownloadFile(const std::string& file, ImageBuffer& buffer, HexReadResult& image, Report& report) {
    CollectingObserver observer;
    ReadHexImage(file, buffer.get(), kImageBufferSize, image, observer);
    // Returns before the image field and the overlap warning, so a failed read reports only the
    // reader's messages.
    if (image.hexReadError != 0) return report.Failure(Cp1252ToUtf8(JoinHexMessages(observer)), kUsageStatus);
    report.Fields().Object("image", ImageJson(image));
    WarnOfOverlaps(image, report);
    return kSuccessStatus;
}

namespace {

// The last part of a UTF-8 path, in UTF-8: a narrow file name is not UTF-8
// to the standard library on every system.
std::string FileNameOf(const std::string& path) {
    const std::u8string name = std::filesystem::path(std::u8string(path.begin(), path.end())).filename().u8string();
    return std::string(name.begin(), name.end());
}

}  // namespace

std::string ProgramNameField(const Options& options, const std::string& file) {
    const std::string text = options.name ? *options.name : FileNameOf(file);
    std::string field = Utf8ToCp1252(text).substr(0, KX_PROGRAM_NAME_SIZE);
    field.resize(KX_PROGRAM_NAME_SIZE, '\0');
    return field;
}

uint32_t DownloadModeFor(const Options& options, uint32_t block) {
    // Tests the same condition as AutostartIgnored from the other side, so a caller can warn and
    // still download in store mode.
    return options.autostart && block == KX_MEM_FLASH1 ? KX_DOWNLOAD_STORE_AND_START : KX_DOWNLOAD_STORE;
}

bool AutostartIgnored(const Options& options, uint32_t block) {
    return options.autostart && block != KX_MEM_FLASH1;
}

ImageFit FitImageToBox(KxDeviceHandle handle, HexReadResult& image, std::optional<uint32_t> wantedBlock) {
    ImageFit fit;
    BoxLayout layout;
    // On a layout error only layoutCode is set; refusal stays empty and block and blockStart stay
    // 0.
    if ((fit.layoutCode = ReadBoxLayout(handle, layout)) != 0) return fit;
    FitHexImage(image, layout.Blocks());
    if (!image.downloadReady) {
        fit.refusal = Cp1252ToUtf8(image.fitMessage);
        return fit;
    }
    fit.block = static_cast<uint32_t>(image.downloadBlock);
    fit.blockStart = layout.Start(fit.block);
    // A --block mismatch keeps block and blockStart set, so the caller can still name where the
    // image would go.
    if (wantedBlock && *wantedBlock != fit.block) {
        fit.refusal = std::string("the image is for ") + MemoryBlockTitle(fit.block) + ", not for " +
                      MemoryBlockTitle(*wantedBlock);
    }
    return fit;
}

}  // namespace kxload
