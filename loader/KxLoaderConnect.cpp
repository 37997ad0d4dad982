// Connecting to a device: OFFLINE, the COM ports, the USB list, the device
// check and the device texts.
#include <cstring>

#include "loader/FormatText.h"
#include "loader/ControlIds.h"
#include "loader/InfoTexts.h"
#include "loader/KxLoaderDlg.h"
#include "loader/LoaderTexts.h"

namespace {

constexpr uint32_t kLargestDeviceType = 999;  // GetKxDeviceTyp: above this it is an error code
constexpr uint32_t kCommParam = 5;
constexpr uint32_t kCheckLayoutBufferSize = 100;
constexpr int kUsbChoice = 5;

const char* OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

void KxLoaderDlg::OnOffline() {
    view_.ExchangeData(true);
    fields_.connectionChoice = 0;
    view_.ExchangeData(false);
    view_.ListSetCurSel(-1);
    CloseDevices();
    ShowMemoryBlocks(false);
    ShowDeviceInfo();
}

void KxLoaderDlg::ConnectComm(uint32_t port) {
    view_.ExchangeData(true);
    CloseDevices();
    view_.ListSetCurSel(-1);
    // Set before the open: after a failed attempt the next CloseDevices still
    // closes whatever the library may hold.
    state_.connectionKind = kSerialOpenStarted;
    uint32_t error = 0;
    state_.deviceHandle = OpenKxCommDevice(port, state_.commDeviceType, kCommParam, &error);
    if (state_.deviceHandle != nullptr) {
        CheckDevice();
    } else {
        ReportKxError("OpenKxCommDevice", error);
    }
    ShowDeviceInfo();
    view_.ExchangeData(false);
    if (state_.deviceHandle == nullptr) OnOffline();
}

std::string KxLoaderDlg::UsbListLine(uint32_t index) {
    const KxDeviceHandle handle = GetKxUsbDeviceHandle(index);
    const std::string name = FormatText(texts::UsbNamePart, OrEmpty(GetKxDeviceName(handle)));
    const std::string serial = FormatText(texts::UsbSerialPart, OrEmpty(GetKxSerialNumberText(handle)));
    const std::string firmware = FormatText(texts::UsbFirmwarePart, OrEmpty(GetKxFirmwareText(handle)));
    const char* format = GetKxDeviceTyp(handle) == KX_TAVO_IF_OVER_RF ? texts::UsbLineOverRadio : texts::UsbLine;
    return FormatText(format, static_cast<int>(index), name.c_str(), serial.c_str(), firmware.c_str());
}

void KxLoaderDlg::ScanUsb() {
    SetText(ctl::DownloadStatus, texts::Blank);
    CloseDevices();
    view_.ExchangeData(true);
    view_.ListResetContent();
    state_.selectedUsbIndex = -1;
    view_.ExchangeData(false);

    uint32_t result = CloseAllKxDevices();
    if (result != 0) {
        ReportKxError("CloseAllKxDevices", result);
        view_.ExchangeData(false);
        return;
    }

    // The waiting line stays on screen through the blocking listing: the list
    // is emptied at once, but nothing repaints until the listing is done.
    view_.ListAddString(texts::PleaseWait);
    view_.ExchangeData(false);
    view_.RedrawNow();
    view_.ListResetContent();

    result = InitKxUsbDeviceList();
    if (result != 0 && result != KXLIB_ERR_DEVICE_NOT_FOUND) {
        ReportKxError("InitKxUsbDeviceList", result);
        view_.ExchangeData(false);
        return;
    }

    // The count is asked again after every line.
    uint32_t count = GetKxUsbDeviceCount();
    for (uint32_t i = 0; i < count; ++i, count = GetKxUsbDeviceCount()) {
        const int line = view_.ListAddString(UsbListLine(i));
        if (line >= 0) view_.ListSetItemData(line, i);
    }
    if (count >= 1) {
        view_.EnableControl(ctl::DeviceList, true);
    } else {
        view_.ListAddString(texts::NoDevicesFound);
        view_.EnableControl(ctl::DeviceList, false);
    }
    view_.ExchangeData(false);
}

void KxLoaderDlg::SelectUsbDevice() {
    SetText(ctl::DownloadStatus, texts::Blank);
    CloseDevices();
    // The list is sorted and its lines begin with the right-aligned index, so
    // a line's position is its device index.
    state_.selectedUsbIndex = view_.ListGetCurSel();
    view_.ListSetCurSel(state_.selectedUsbIndex);
    view_.ExchangeData(true);
    fields_.connectionChoice = kUsbChoice;
    view_.ExchangeData(false);

    if (state_.selectedUsbIndex != -1) {
        state_.deviceHandle = GetKxUsbDeviceHandle(static_cast<uint32_t>(state_.selectedUsbIndex));
        if (state_.deviceHandle == nullptr) {
            // No code to show: the library no longer lists a device there.
            view_.ShowMessage(texts::DeviceNoLongerListed);
        } else {
            const uint32_t result = OpenKxUsbDevice(state_.deviceHandle);
            if (result == 0) {
                state_.connectionKind = kUsbOpened;
            } else {
                ReportKxError("OpenKxUsbDevice", result);
                const uint32_t closed = CloseAllKxDevices();
                if (closed != 0) ReportKxError("CloseAllKxDevice", closed);
                state_.selectedUsbIndex = -1;
                state_.deviceHandle = nullptr;
            }
        }
        CheckDevice();
    }
    view_.ExchangeData(false);
    ShowDeviceInfo();
}

bool KxLoaderDlg::FirmwareIsNewEnough() const {
    const FirmwareVersion& version = state_.firmwareVersion;
    return version.a > 1 || version.b >= 58;
}

void KxLoaderDlg::CheckDevice() {
    const uint32_t type = GetKxDeviceTyp(state_.deviceHandle);
    state_.deviceType = type;
    if (type > kLargestDeviceType) {
        ReportKxError("GetKxDeviceTyp", type);
        state_.deviceType = 0;
    } else if (type == KX_LUMIC_IF || type == KX_LUMIC_IF_SLAVE || type == KX_TAVO_IF_LIM ||
               type == KX_TAVO_IO_EXTENSION) {
        // Closed before the message, so the device is free while it is read.
        CloseDevices();
        view_.ShowMessage(texts::DeviceNotSupported);
    } else if (type == KX_TAVO_RF_DATA_LINK) {
        CloseDevices();
        view_.ShowMessage(texts::SelectTavoInterface);
    } else if (type == 0 || IsConnectableDeviceType(type)) {
        uint8_t layout[kCheckLayoutBufferSize] = {};
        const uint32_t result = GetKxMemoryLayout(state_.deviceHandle, layout, sizeof layout);
        if (result != 0) {
            ReportKxError("GetKxMemoryLayout", result);
        } else {
            state_.serialNumber = GetKxSerialNr(state_.deviceHandle);
            state_.deviceInfoValid = 1;
            state_.firmwareVersion = FirmwareVersion::FromPacked(GetKxFirmware(state_.deviceHandle));
            if (FirmwareIsNewEnough()) {
                ShowMemoryBlocks(true);
                return;
            }
            CloseDevices();
            view_.ShowMessage(texts::FirmwareTooOld);
        }
    }
    ShowMemoryBlocks(false);
    ClearDeviceInfo();
}

void KxLoaderDlg::ShowDeviceInfo() {
    SetText(ctl::FirmwareText, FirmwareText(state_.firmwareVersion));
    SetText(ctl::SerialNumberText, SerialNumberText(state_.deviceInfoValid != 0, state_.serialNumber));
    SetText(ctl::DeviceTypeText, DeviceTypeText(state_.deviceType));
}
