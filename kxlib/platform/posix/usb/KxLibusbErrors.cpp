#include "kxlib/platform/posix/usb/KxLibusbErrors.h"

#include <libusb.h>

#include "kxlib/KxLib.h"
#include "kxlib/KxUsbDriver.h"

namespace {

struct ErrorRow {
    int libusb;
    uint32_t result;
};

// An unplugged device must read as KXLIB_ERR_DEVICE_NOT_PRESENT (a close
// absorbs it), a refused open as the system's access-denied value and a
// claim by another program as the device being in use.
constexpr ErrorRow kErrorRows[] = {
    {LIBUSB_ERROR_IO, KXLIB_ERR_DEV_NOT_RESPONDING},
    {LIBUSB_ERROR_INVALID_PARAM, KXLIB_ERR_INVALID_PARAMETER},
    {LIBUSB_ERROR_ACCESS, KX_SYSERR_ACCESS_DENIED},
    {LIBUSB_ERROR_NO_DEVICE, KXLIB_ERR_DEVICE_NOT_PRESENT},
    {LIBUSB_ERROR_NOT_FOUND, KXLIB_ERR_INTERFACE_NOT_FOUND},
    {LIBUSB_ERROR_BUSY, KXLIB_ERR_USB_DEVICE_IS_IN_USE},
    {LIBUSB_ERROR_TIMEOUT, KXLIB_ERR_TIMEOUT},
    {LIBUSB_ERROR_OVERFLOW, KXLIB_ERR_DATA_OVERRUN},
    {LIBUSB_ERROR_PIPE, KXLIB_ERR_STALL_PID},
    {LIBUSB_ERROR_INTERRUPTED, KXLIB_ERR_CANCELED},
    {LIBUSB_ERROR_NO_MEM, KXLIB_ERR_NO_MEMORY},
    {LIBUSB_ERROR_NOT_SUPPORTED, KXLIB_ERR_NOT_SUPPORTED},
    {LIBUSB_ERROR_OTHER, KXLIB_ERR_FAILED},
};

}  // namespace

uint32_t KxLibusbResult(int libusbError) {
    if (libusbError >= 0) return 0;
    for (const ErrorRow& row : kErrorRows) {
        if (row.libusb == libusbError) return row.result;
    }
    return KXLIB_ERR_FAILED;
}
