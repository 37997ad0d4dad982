// Connecting to a device: OFFLINE, the COM ports, the USB list, the device
// check and the device texts.
#include <cstring>

#include "loader/FormatText.h"
#include "loader/ControlIds.h"
#include "loader/InfoTexts.h"
#include "loader/KxLoaderDlg.h"
#include "loader/LoaderPanels.h"
#include "loader/LoaderTexts.h"

namespace {

constexpr uint32_t kCommParam = 5;
constexpr int kUsbChoice = 5;

}  // namespace

void KxLoaderDlg::OnOffline() {
    view_.ExchangeData(true);
    fields_.connectionChoice = 0;
    view_.ExchangeData(false);
    view_.ListSetCurSel(-1);
    CloseDevices();
    ShowNoMemoryBlocks();
    ShowDeviceInfo();
}

void KxLoaderDlg::ConnectComm(uint32_t port) {
    view_.ExchangeData(true);
    CloseDevices();
    view_.ListSetCurSel(-1);
    // Set before the open: after a failed attempt the next CloseDevices still
    // closes whatever the library may hold.
    state_.connectionKind = kSerialOpenStarted;
    struct Opened {
        KxDeviceHandle handle = nullptr;
        uint32_t error = 0;
        DeviceCheckRead check;
    };
    auto opened = std::make_shared<Opened>();
    const uint32_t deviceType = state_.commDeviceType;
    RunWork(
        panels::StartsWork,
        [opened, port, deviceType] {
            opened->handle = OpenKxCommDevice(port, deviceType, kCommParam, &opened->error);
            if (opened->handle != nullptr) opened->check = ReadDeviceCheck(opened->handle);
        },
        [this, opened] {
            state_.deviceHandle = opened->handle;
            if (state_.deviceHandle != nullptr) {
                CheckDevice(opened->check);
            } else {
                ReportKxError("OpenKxCommDevice", opened->error);
            }
            ShowDeviceInfo();
            view_.ExchangeData(false);
            if (state_.deviceHandle == nullptr) OnOffline();
        });
}

void KxLoaderDlg::ScanUsb() {
    SetText(ctl::DownloadStatus, texts::Blank);
    CloseDevices();
    // The closed device's data goes from the screen with it, until a line is chosen.
    ShowNoMemoryBlocks();
    ShowDeviceInfo();
    // The radio group shows what is open: nothing, and the USB list to choose from.
    view_.ExchangeData(true);
    fields_.connectionChoice = kUsbChoice;
    view_.ListResetContent();
    state_.usbLineIndexes.clear();
    state_.selectedUsbIndex = -1;
    view_.ExchangeData(false);

    const uint32_t closed = CloseAllKxDevices();
    if (closed != 0) {
        ReportKxError("CloseAllKxDevices", closed);
        view_.ExchangeData(false);
        return;
    }

    // The waiting line stays in the list while the devices are listed.
    view_.ListAddString(texts::PleaseWait);
    view_.ExchangeData(false);
    view_.RedrawNow();

    if (usbWatch_) usbWatch_->Taken();  // this listing shows every change so far
    auto listed = std::make_shared<UsbListRead>();
    RunWork(panels::StartsWork, [listed] { *listed = ReadUsbList(); },
            [this, listed] { ShowUsbList(*listed, RefusedNote::Always); });
}

void KxLoaderDlg::ShowUsbList(const UsbListRead& listed, RefusedNote note) {
    if (listed.result != 0 && listed.result != KXLIB_ERR_DEVICE_NOT_FOUND) {
        view_.ListResetContent();
        state_.usbLineIndexes.clear();
        ReportKxError("InitKxUsbDeviceList", listed.result);
        view_.ExchangeData(false);
        return;
    }
    FillUsbList(listed);
    view_.ExchangeData(false);
    NoteRefusedUsbBoxes(listed.refused, note);
}

void KxLoaderDlg::FillUsbList(const UsbListRead& listed) {
    view_.ListResetContent();
    // The lines come in index order and begin with the right-aligned index,
    // so the sorted list keeps that order.
    state_.usbLineIndexes = listed.indexes;
    int selectedLine = -1;
    for (size_t i = 0; i < listed.lines.size(); ++i) {
        const int line = view_.ListAddString(listed.lines[i]);
        if (line >= 0) view_.ListSetItemData(line, listed.indexes[i]);
        if (static_cast<int32_t>(listed.indexes[i]) == state_.selectedUsbIndex) selectedLine = line;
    }
    if (!listed.lines.empty()) {
        view_.EnableControl(ctl::DeviceList, true);
    } else {
        view_.ListAddString(texts::NoDevicesFound);
        view_.EnableControl(ctl::DeviceList, false);
    }
    // A box that stays open keeps its line selected.
    view_.ListSetCurSel(selectedLine);
}

void KxLoaderDlg::NoteRefusedUsbBoxes(uint32_t refused, RefusedNote note) {
    const bool newRefusal = refused > usbRefusedNoted_;
    usbRefusedNoted_ = refused;
    if (refused != 0 && (note == RefusedNote::Always || newRefusal)) {
        view_.ShowMessage(FormatText(texts::UsbDevicesRefusedFormat, refused, refused));
    }
}

bool KxLoaderDlg::SelectedUsbDeviceIsConnected() {
    return state_.connectionKind == kUsbOpened && state_.deviceInfoValid &&
           state_.selectedUsbIndex == UsbIndexOfLine(view_.ListGetCurSel());
}

int32_t KxLoaderDlg::UsbIndexOfLine(int line) const {
    if (line < 0 || static_cast<size_t>(line) >= state_.usbLineIndexes.size()) return -1;
    return static_cast<int32_t>(state_.usbLineIndexes[static_cast<size_t>(line)]);
}

void KxLoaderDlg::SelectUsbDevice() {
    // A click on the line already connected changes nothing; on any other
    // line, or one whose device is not open, it (re)opens the device.
    if (SelectedUsbDeviceIsConnected()) return;
    SetText(ctl::DownloadStatus, texts::Blank);
    CloseDevices();
    const int line = view_.ListGetCurSel();
    state_.selectedUsbIndex = UsbIndexOfLine(line);
    view_.ListSetCurSel(line);
    view_.ExchangeData(true);
    fields_.connectionChoice = kUsbChoice;
    view_.ExchangeData(false);

    if (state_.selectedUsbIndex == -1) {
        ShowNoMemoryBlocks();  // the selection was cleared: offline
        view_.ExchangeData(false);
        ShowDeviceInfo();
        return;
    }
    struct Opened {
        KxDeviceHandle handle = nullptr;
        uint32_t openResult = 0;
        uint32_t closeResult = 0;
        DeviceCheckRead check;
    };
    auto opened = std::make_shared<Opened>();
    const auto index = static_cast<uint32_t>(state_.selectedUsbIndex);
    RunWork(
        panels::StartsWork,
        [opened, index] {
            opened->handle = GetKxUsbDeviceHandle(index);
            if (opened->handle != nullptr) {
                opened->openResult = OpenKxUsbDevice(opened->handle);
                if (opened->openResult != 0) opened->closeResult = CloseAllKxDevices();
            }
            // A device that did not open is checked as no device.
            opened->check = ReadDeviceCheck(opened->openResult == 0 ? opened->handle : nullptr);
        },
        [this, opened] {
            state_.deviceHandle = opened->handle;
            if (state_.deviceHandle == nullptr) {
                // No code to show: the library no longer lists a device there.
                view_.ShowMessage(texts::DeviceNoLongerListed);
            } else if (opened->openResult == 0) {
                state_.connectionKind = kUsbOpened;
            } else {
                ReportKxError("OpenKxUsbDevice", opened->openResult);
                if (opened->closeResult != 0) ReportKxError("CloseAllKxDevice", opened->closeResult);
                state_.selectedUsbIndex = -1;
                state_.deviceHandle = nullptr;
            }
            CheckDevice(opened->check);
            view_.ExchangeData(false);
            ShowDeviceInfo();
        });
}

void KxLoaderDlg::CheckDevice(const DeviceCheckRead& read) {
    state_.deviceType = read.type;
    switch (KindOfDevice(read.type)) {
    case DeviceKind::TypeError:
        ReportKxError("GetKxDeviceTyp", read.type);
        state_.deviceType = 0;
        break;
    case DeviceKind::NotSupported:
        // Closed before the message, so the device is free while it is read.
        CloseDevices();
        view_.ShowMessage(texts::DeviceNotSupported);
        break;
    case DeviceKind::DataLink:
        CloseDevices();
        view_.ShowMessage(texts::SelectTavoInterface);
        break;
    case DeviceKind::Interface:
        if (read.layoutResult != 0) {
            ReportKxError("GetKxMemoryLayout", read.layoutResult);
            break;
        }
        state_.serialNumber = read.serialNumber;
        state_.deviceInfoValid = 1;
        state_.firmwareVersion = read.firmware;
        if (read.blocksRead) {
            ShowMemoryBlocks(read.blocks);
            return;
        }
        CloseDevices();
        view_.ShowMessage(texts::FirmwareTooOld);
        break;
    case DeviceKind::Other: break;
    }
    ShowNoMemoryBlocks();
    ClearDeviceInfo();
}

void KxLoaderDlg::ShowDeviceInfo() {
    SetText(ctl::FirmwareText, FirmwareText(state_.firmwareVersion));
    SetText(ctl::SerialNumberText, SerialNumberText(state_.deviceInfoValid != 0, state_.serialNumber));
    SetText(ctl::DeviceTypeText, DeviceTypeText(state_.deviceType));
}
