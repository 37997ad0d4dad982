// The dialog's frame: start-up, the end of the dialog, the event table,
// disconnecting and the one failure report.
#include "loader/KxLoaderDlg.h"

#include <new>

#include "loader/FormatText.h"
#include "loader/InfoTexts.h"
#include "loader/LoaderPanels.h"
#include "loader/LoaderTexts.h"

KxLoaderDlg::KxLoaderDlg(LoaderView& view) : view_(view) {
    view.AttachFields(&fields_);
}

KxLoaderDlg::~KxLoaderDlg() { usbWatch_.reset(); }

std::unique_ptr<uint8_t[]> KxLoaderDlg::AllocateImageBuffer(uint32_t size) {
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size]);
}

void KxLoaderDlg::SetReadWriteTextsBlank() {
    for (int id : panels::ReadWriteTexts) SetText(id, texts::Blank);
}

void KxLoaderDlg::StartUp() {
    // The toolkit's own initialisation: no radio button checked, bound texts empty.
    view_.ExchangeData(false);

    view_.ExchangeData(true);
    fields_.connectionChoice = 0;
    fields_.autostart = 0;

    state_.deviceType = 0;
    state_.connectionKind = kNothingOpened;
    state_.commDeviceType = KX_TAVO_IF_COM;
    state_.selectedUsbIndex = -1;
    state_.deviceHandle = nullptr;
    state_.serialNumber = 0;
    state_.deviceInfoValid = 0;

    for (int id : panels::All) view_.ShowControl(id, true);
    for (int id : panels::DownloadProgress) view_.ShowControl(id, false);
    for (int id : panels::All) view_.EnableControl(id, false);
    EnableAll(panels::AlwaysEnabled, true);

    SetReadWriteTextsBlank();
    for (std::string& name : fields_.programName) name.clear();
    view_.ExchangeData(false);

    // The version line comes before the library is initialised, so it is
    // there even when the initialisation fails.
    SetText(ctl::VersionLine, VersionLineText(GetKxLibVersion()));

    const uint32_t result = InitKxLib();
    if (result == KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS) {
        // Serial ports only: the USB list and "Scan USB" go for the whole run.
        view_.ShowControl(ctl::DeviceList, false);
        view_.ShowControl(ctl::ScanUsb, false);
        view_.ListAddString(texts::NoUsbSupport);
        view_.EnableControl(ctl::DeviceList, false);
    } else if (result != 0) {
        ReportKxError("InitKxLib", result);
    } else {
        WatchUsbChanges();
    }

    state_.imageBufferSize = kImageBufferSize;
    state_.imageBuffer = AllocateImageBuffer(state_.imageBufferSize);
    state_.image.downloadReady = 0;
    state_.image.downloadBlock = -1;
}

void KxLoaderDlg::OnExit() {
    if (EndAfterWork(DialogEnd::Confirmed)) return;
    if (IsKxLibInit() == KXLIB_ERR_LIB_IS_INITIALIZED) {
        const uint32_t result = CloseKxLib();
        if (result != 0) ReportKxError("CloseKxLib", result);
    }
    // The image buffer goes only with the dialog: should the exchange fail,
    // the dialog stays open and keeps a usable buffer.
    if (view_.ExchangeData(true)) EndDialog(DialogEnd::Confirmed);
}

void KxLoaderDlg::OnCancel() {
    if (EndAfterWork(DialogEnd::Cancelled)) return;
    EndDialog(DialogEnd::Cancelled);
}

// A download is stopped for the end only when the user says so; the dialog
// ends once the work has.
bool KxLoaderDlg::EndAfterWork(DialogEnd how) {
    if (!busy_) return false;
    if (download_ && !download_->Cancelled()) {
        const bool stop = AskToStopDownload();
        if (!busy_) return false;  // the download ended while the question was open: nothing left to stop
        if (!stop) return true;
    }
    endAfterWork_ = how;
    return true;
}

void KxLoaderDlg::RunWork(std::span<const int> lock, std::function<void()> work, std::function<void()> done) {
    busy_ = true;
    view_.Lock(lock);
    view_.RunInBackground(std::move(work), [this, done = std::move(done)] {
        // A question about the work that is now over has no answer left to give.
        if (askingToStop_) view_.WithdrawQuestion();
        view_.Unlock();
        busy_ = false;
        done();
        WorkEnded();
    });
}

// The end the user asked for while the work ran, now that it is over.
void KxLoaderDlg::WorkEnded() {
    const DialogEnd how = endAfterWork_;
    endAfterWork_ = DialogEnd::Running;
    if (how == DialogEnd::Confirmed) OnExit();
    if (how == DialogEnd::Cancelled) OnCancel();
}

void KxLoaderDlg::EndDialog(DialogEnd how) {
    if (HasEnded()) return;
    end_ = how;
    if (usbWatch_) usbWatch_->Stop();
    if (how == DialogEnd::Confirmed) state_.imageBuffer.reset();
    if (endHandler_) endHandler_(how);
}

bool KxLoaderDlg::OnCommand(int id) {
    if (busy_) return OnCommandWhileBusy(id);
    for (uint32_t port = 1; port <= 4; ++port) {
        if (id == panels::ConnectionRadios[port]) {
            ConnectComm(port);
            return true;
        }
    }
    for (uint32_t program = 0; program < 3; ++program) {
        if (id == ctl::StartProgram[program]) {
            StartProgram(program);
            return true;
        }
    }
    switch (id) {
    case ctl::Exit: OnExit(); return true;
    case ctl::Offline: OnOffline(); return true;
    case ctl::ScanUsb:
    case ctl::Usb: ScanUsb(); return true;
    case ctl::DeviceList: SelectUsbDevice(); return true;
    case ctl::Stop: OnStop(); return true;
    case ctl::Read: ReadMemoryRow(); return true;
    case ctl::Write: WriteMemoryByte(); return true;
    case ctl::ReadHexFile: ReadHexFile(); return true;
    case ctl::DownloadFile: DownloadFile(); return true;
    default: return false;
    }
}

// The controls that start work are disabled meanwhile; a click that was
// already on its way is dropped.
bool KxLoaderDlg::OnCommandWhileBusy(int id) {
    if (id == ctl::Exit) OnExit();
    if (id == ctl::DownloadFile && download_ && !download_->Cancelled()) AskToStopDownload();
    return true;
}

void KxLoaderDlg::CloseDevices() {
    if (state_.connectionKind != kNothingOpened) {
        const uint32_t result = CloseAllKxDevices();
        if (result != 0) ReportKxError("CloseAllKxDevices", result);
        state_.deviceHandle = nullptr;
        state_.connectionKind = kNothingOpened;
    }
    ClearDeviceInfo();
}

void KxLoaderDlg::ClearDeviceInfo() {
    state_.deviceType = 0;
    state_.serialNumber = 0;
    state_.deviceInfoValid = 0;
    state_.firmwareVersion = FirmwareVersion{};
}

void KxLoaderDlg::ReportKxError(const char* function, uint32_t code) {
    const char* name = GetKxErrorString(code, 0);
    const char* text = GetKxErrorString(code, 1);
    view_.ShowMessage(FormatText(texts::ReportFormat, function, name ? name : "", text ? text : "", code));
}
