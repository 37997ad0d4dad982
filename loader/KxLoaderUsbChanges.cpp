// USB boxes plugged in and pulled out while the window is open: the device
// list follows them without "Scan USB", and a box that was open and is pulled
// out closes its link.
//
// Listing again closes every open USB device and gives every USB line a new
// device, so the list is listed again only while no USB box is open.  While
// one is open, its own leaving is noticed at once; any other change waits,
// and the list follows it as soon as that box is closed (OFFLINE, another
// link, or its own leaving).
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
    if (usbBoxOpen && GetKxUsbDevicePresent(state_.deviceHandle) != KXLIB_ERR_DEVICE_NOT_PRESENT) return;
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
