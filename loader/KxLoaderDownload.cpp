// The download flow, first half: reading a HEX file into the image and
// showing its range and fit.
#include <tuple>

#include "loader/FormatText.h"
#include "loader/KxLoaderDlg.h"
#include "loader/LoaderPanels.h"
#include "loader/LoaderTexts.h"
#include "loader/SystemErrorTexts.h"

namespace {

constexpr int kFlash1 = 0;
// Progress is shown at most this often while a file is read; the clock is
// looked at only every kReportsPerClockCheck reports.
constexpr auto kProgressInterval = std::chrono::milliseconds(30);
constexpr uint32_t kReportsPerClockCheck = 256;

int AsInt(uint32_t value) { return static_cast<int>(value); }

MemoryBlockAddresses ProgramBlocks(const uint32_t (&layout)[kMemoryLayoutEntries]) {
    MemoryBlockAddresses blocks;
    blocks.flash1Start = layout[kFlash1Start];
    blocks.flash1End = layout[kFlash1End];
    blocks.flash2Start = layout[kFlash2Start];
    blocks.flash2End = layout[kFlash2End];
    blocks.ramStart = layout[kRamStart];
    blocks.ramEnd = layout[kRamEnd];
    return blocks;
}

bool SameBlocks(const MemoryBlockAddresses& a, const MemoryBlockAddresses& b) {
    return std::tie(a.flash1Start, a.flash1End, a.flash2Start, a.flash2End, a.ramStart, a.ramEnd) ==
           std::tie(b.flash1Start, b.flash1End, b.flash2Start, b.flash2End, b.ramStart, b.ramEnd);
}

}  // namespace

void KxLoaderDlg::HexMessage(const std::string& text) {
    ShowPendingProgress();
    view_.ShowMessage(text);
}

// One message with the file and the system's reason, in the user's words.
void KxLoaderDlg::HexFileFailed(const std::string& path, HexFileFailure failure, int systemError) {
    hexFileFailed_ = true;
    ShowPendingProgress();
    const SystemErrorText reason = SystemErrorTextOf(systemError);
    const char* format = failure == HexFileFailure::Open ? texts::FileNotOpenedFormat : texts::FileNotReadFormat;
    view_.ShowMessage(
        FormatText(format, reason.german.c_str(), reason.english.c_str(), view_.PathAsText(path).c_str()));
}

void KxLoaderDlg::HexProgress(uint32_t imageMin, uint32_t imageMax, uint32_t imageByteCount) {
    progress_.imageMin = imageMin;
    progress_.imageMax = imageMax;
    progress_.imageByteCount = imageByteCount;
    progress_.pending = true;
    if (++progress_.reportsSinceClock < kReportsPerClockCheck) return;
    progress_.reportsSinceClock = 0;
    if (std::chrono::steady_clock::now() - progress_.lastShown >= kProgressInterval) ShowPendingProgress();
}

void KxLoaderDlg::ShowPendingProgress() {
    if (!progress_.pending) return;
    progress_.pending = false;
    progress_.lastShown = std::chrono::steady_clock::now();
    view_.ExchangeData(true);
    SetText(ctl::MinAddress, FormatText(texts::ProgressAddressFormat, progress_.imageMin));
    SetText(ctl::MaxAddress, FormatText(texts::ProgressAddressFormat, progress_.imageMax));
    SetText(ctl::Size, FormatText(texts::CountFormat, AsInt(progress_.imageByteCount)));
    view_.ExchangeData(false);
}

// The fit's message, and under it whether records overlap: the box then gets
// what the later ones wrote.
void KxLoaderDlg::FitImage() {
    const MemoryBlockAddresses blocks = ProgramBlocks(state_.memoryLayout);
    FitHexImage(state_.image, blocks);
    state_.imageFittedTo = blocks;
    SetText(ctl::FitMessage, state_.image.fitMessage);
    const HexReadResult& image = state_.image;
    SetText(ctl::DownloadStatus, image.bytesWrittenTwice == 0 ? std::string(texts::Blank)
                                                             : FormatText(texts::OverlapFormat, image.bytesWrittenTwice,
                                                                          image.lowestAddressWrittenTwice));
}

// A box with another layout: the image is fitted again before it can go.
void KxLoaderDlg::RefitImageToNewLayout() {
    const bool fitted = state_.imageFittedTo.has_value();
    if (fitted && !SameBlocks(*state_.imageFittedTo, ProgramBlocks(state_.memoryLayout))) FitImage();
}

// "Download File", the name and Autostart go with a fitted image; Autostart
// only with one for Flash 1, the one block that starts by itself.
void KxLoaderDlg::EnableDownloadChoices(bool connected) {
    const bool ready = connected && state_.image.downloadReady != 0;
    EnableAll(panels::DownloadChoices, ready);
    view_.EnableControl(ctl::Autostart, ready && state_.image.downloadBlock == kFlash1);
}

void KxLoaderDlg::ReadHexFile() {
    const std::optional<std::string> path =
        view_.ChooseOpenFile(texts::ChooseFileTitle, texts::ChooseFileFilter, texts::ChooseFilePattern);
    // A cancelled choice leaves the panel, and the image ready for download,
    // as they were.
    if (path) ReadHexFileAt(*path);
}

bool KxLoaderDlg::OnFileChosen(const std::string& path) {
    if (busy_) return false;
    ReadHexFileAt(path);
    return true;
}

void KxLoaderDlg::ReadHexFileAt(const std::string& path) {
    HexReadResult& image = state_.image;
    ResetHexRead(image);
    state_.imageFittedTo.reset();
    view_.ExchangeData(true);
    SetText(ctl::MinAddress, FormatText(texts::ZeroAddressFormat, image.imageMin));
    SetText(ctl::MaxAddress, FormatText(texts::ZeroAddressFormat, image.imageMax));
    SetText(ctl::Size, FormatText(texts::CountFormat, AsInt(image.imageByteCount)));
    // The path is on screen while the file is read.
    SetText(ctl::HexFilePath, path);
    view_.EnableControl(ctl::HexFilePath, true);
    view_.ExchangeData(false);
    view_.RedrawNow();

    progress_ = PendingProgress{};
    hexFileFailed_ = false;
    ReadHexImage(path, state_.imageBuffer.get(), state_.imageBufferSize, image, *this);
    ShowPendingProgress();
    // A file with errors is still worth offering again once mended.
    view_.RememberHexFile(path, !hexFileFailed_);

    if (image.hexReadError != 0) {
        SetText(ctl::FitMessage, texts::Blank);  // no fit: the last file's result goes
        SetText(ctl::DownloadStatus, texts::Blank);
    } else {
        view_.ExchangeData(true);
        SetText(ctl::Size, FormatText(texts::CountFormat, AsInt(image.imageMax - image.imageMin + 1)));
        view_.ExchangeData(false);
        FitImage();
        if (image.downloadReady != 0) {
            for (int id : panels::FittedImage) view_.EnableControl(id, true);
        }
    }
    EnableDownloadChoices(true);
}
