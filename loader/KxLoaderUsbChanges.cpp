// USB boxes plugged in and pulled out while the window is open: the device
// list follows them without "Scan USB", and a box that was open and is pulled
// out closes its link.
//
// Listing anew closes every open USB device, so while a USB box is open the
// list is updated around it instead: boxes plugged in are added, boxes
// pulled out are dropped, and the open box keeps its line.
#include "loader/FormatText.h"
#include "loader/KxLoaderDlg.h"
#include "loader/LoaderPanels.h"
#include "loader/LoaderTexts.h"
#include "loader/UsbChangeWatch.h"

void KxLoaderDlg::WatchUsbChanges() {
    usbWatch_ = std::make_unique<UsbChangeWatch>([this, alive = std::weak_ptr<const bool>(alive_)] {
        view_.PostToWindow([this, alive] {
            if (!alive.expired()) OnUsbChanged();
        });
    });
    if (!usbWatch_->Start()) usbWatch_.reset();  // only "Scan USB" lists then
}

// Runs on the window's thread, after each change and again now and then
// until the change is taken.  Work that runs and an open message wait for it
// to end first: the operation that showed the message has not.
void KxLoaderDlg::OnUsbChanged() {
    if (!usbWatch_ || busy_ || HasEnded() || view_.InModal()) return;
    const bool usbBoxOpen = state_.connectionKind == kUsbOpened;
    if (usbBoxOpen && GetKxUsbDevicePresent(state_.deviceHandle) != KXLIB_ERR_DEVICE_NOT_PRESENT) {
        UpdateUsbListAroundOpenBox();
        return;
    }
    usbWatch_->Taken();
    // The open box was pulled out: its link closes as by OFFLINE, once.
    if (usbBoxOpen) OnOffline();
    // No USB box is open now, so no line stands for one.
    state_.selectedUsbIndex = -1;
    auto listed = std::make_shared<UsbListRead>();
    RunWork(panels::StartsWork, [listed] { *listed = ReadUsbList(); },
            [this, listed, usbBoxOpen] {
                ShowUsbList(*listed, RefusedNote::WhenMore);
                if (usbBoxOpen) view_.ShowMessage(texts::UsbBoxUnplugged);
            });
}

void KxLoaderDlg::UpdateUsbListAroundOpenBox() {
    usbWatch_->Taken();
    auto listed = std::make_shared<UsbListRead>();
    RunWork(panels::StartsWork, [listed] { *listed = ReadUsbListUpdate(); },
            [this, listed] {
                // When the driver could not list, the lines stay until the
                // next change or "Scan USB".
                if (listed->result != 0) return;
                FillUsbList(*listed);
                NoteRefusedUsbBoxes(listed->refused, RefusedNote::WhenMore);
            });
}
