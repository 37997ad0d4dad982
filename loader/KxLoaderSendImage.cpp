// The download flow, second half: sending the image to the box in the
// background, its progress in the download panel, and stopping it.
#include <algorithm>
#include <cstring>

#include "loader/DownloadProgress.h"
#include "loader/FormatText.h"
#include "loader/KxLoaderDlg.h"
#include "loader/LoaderPanels.h"
#include "loader/LoaderTexts.h"

namespace {

constexpr int kFlash1 = 0;

}  // namespace

void KxLoaderDlg::DownloadFile() {
    view_.ExchangeData(true);
    // The name travels as 80 bytes, zero-padded; a name of 80 characters has
    // no terminating zero.
    char name[KX_PROGRAM_NAME_SIZE] = {};
    std::memcpy(name, fields_.downloadName.data(), std::min<size_t>(fields_.downloadName.size(), sizeof name));

    const HexReadResult& image = state_.image;
    if (image.downloadReady == 0 || !state_.imageBuffer) return;  // nothing fitted: silently ignored

    SetText(ctl::DownloadStatus, texts::Wait);
    // Autostart is a Flash 1 matter: another block is only stored, even when
    // the (then greyed) box still holds a tick from an earlier Flash 1 file.
    const uint32_t mode = fields_.autostart != 0 && image.downloadBlock == kFlash1 ? KX_DOWNLOAD_STORE_AND_START
                                                                                    : KX_DOWNLOAD_STORE;
    struct Sent {
        uint32_t result = 0;
        DeviceCheckRead check;
    };
    auto sent = std::make_shared<Sent>();
    auto progress = std::make_shared<DownloadProgress>(
        [this](std::function<void()> task) { view_.PostToWindow(std::move(task)); },
        [this](const ProgressSample& sample) { ShowDownloadProgress(sample); });
    ShowDownloadUnderWay(progress);
    // The image buffer stays as it is meanwhile: reading a file is locked.
    const uint8_t* data = state_.imageBuffer.get() + image.imageMin;
    const uint32_t size = image.imageSize;
    const auto block = static_cast<uint32_t>(image.downloadBlock);
    RunWork(
        panels::LockedWhileDownloading,
        [sent, progress, handle = state_.deviceHandle, block, data, size, mode,
         name = std::string(name, sizeof name)] {
            sent->result = DownloadKxProgramEx(handle, block, data, size, mode, name.data(),
                                               static_cast<uint32_t>(name.size()), &DownloadProgress::Report,
                                               progress.get());
            // Read the box again, so the new program's name is shown, or the
            // empty block a stopped download left.
            if (sent->result == 0 || sent->result == KXLIB_ERR_CANCELED) sent->check = ReadDeviceCheck(handle);
        },
        [this, sent] {
            ShowDownloadUnderWay(nullptr);
            if (sent->result == KXLIB_ERR_CANCELED) {
                CheckDevice(sent->check);
                ShowDeviceInfo();
                view_.ShowMessage(FormatText(texts::CancelledFormat, DownloadBlockName(), DownloadBlockName()));
                SetText(ctl::DownloadStatus, texts::CancelledStatus);
                return;
            }
            if (sent->result != 0) {
                ReportKxError("DownloadKxProgram", sent->result);  // "Wait... " stays
                return;
            }
            // The box is read again: the new program's name, or what the check found.
            CheckDevice(sent->check);
            ShowDeviceInfo();
            if (state_.deviceInfoValid) SetText(ctl::DownloadStatus, texts::DownloadOk);
        });
}

// The progress bar and the rate line are there while a download runs, and
// the download button is its Cancel button.
void KxLoaderDlg::ShowDownloadUnderWay(std::shared_ptr<DownloadProgress> progress) {
    download_ = std::move(progress);
    const bool running = download_ != nullptr;
    if (running) {
        const uint32_t total = (state_.image.imageSize + KX_DOWNLOAD_BLOCK_SIZE - 1) / KX_DOWNLOAD_BLOCK_SIZE;
        SetText(ctl::DownloadRate, texts::Blank);
        SetText(ctl::DownloadProgress, BlocksText(0, total));
        view_.SetProgress(ctl::DownloadProgress, 0, total);
    }
    for (int id : panels::DownloadProgress) {
        view_.EnableControl(id, running);
        view_.ShowControl(id, running);
    }
    SetText(ctl::DownloadFile, running ? texts::CancelButton : texts::DownloadButton);
}

void KxLoaderDlg::ShowDownloadProgress(const ProgressSample& sample) {
    if (!download_) return;  // a late report of a download that has ended
    const uint64_t size = state_.image.imageSize;
    const uint64_t bytesSent = sample.total == 0 ? 0 : std::min<uint64_t>(size, size * sample.done / sample.total);
    SetText(ctl::DownloadRate, RateText(bytesSent, sample.seconds, size - bytesSent));
    SetText(ctl::DownloadProgress, BlocksText(sample.done, sample.total));
    view_.SetProgress(ctl::DownloadProgress, sample.done, sample.total);
}

const char* KxLoaderDlg::DownloadBlockName() const {
    const int block = state_.image.downloadBlock;
    return block >= 0 && block < 3 ? texts::BlockNames[block] : "";
}

bool KxLoaderDlg::AskToStopDownload() {
    const std::string question = FormatText(texts::ConfirmCancelFormat, DownloadBlockName(), DownloadBlockName());
    askingToStop_ = true;
    const bool yes = view_.AskYesNo(question);
    askingToStop_ = false;
    // A download that ended while the question was open withdrew it.
    if (!yes || !download_) return false;
    download_->Cancel();
    return true;
}
