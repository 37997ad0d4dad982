// The driver's I/O control codes realised with libusb.  Every request to the
// box is a control transfer on endpoint 0; the pipes are bookkeeping plus a
// clear-halt on reset.
#include <libusb.h>
#include <unistd.h>

#include <algorithm>

#include "kxlib/KxLib.h"
#include "kxlib/platform/posix/usb/KxLibusbDevice.h"
#include "kxlib/platform/posix/usb/KxLibusbErrors.h"

namespace {

// Vendor refuses any input of another length, and reads the request, value and index from bytes 13
// to 17 of it.
constexpr uint32_t kVendorRecordSize = 18;
// GetDescriptor reads input bytes 4 to 7, so it needs at least these 8 bytes.
constexpr uint32_t kDescriptorRequestSize = 8;
// DriverVersion zero-fills this many bytes and puts the version, low byte first, in the first two.
constexpr uint32_t kDriverVersionSize = 12;
constexpr uint8_t kStandardIn = 0x80;  // device to host, standard, device
constexpr uint8_t kVendorIn = 0xC0;    // device to host, vendor, device
constexpr uint8_t kVendorOut = 0x40;   // host to device, vendor, device
constexpr uint8_t kGetDescriptor = 0x06;
// Configuration 1 is made active before interface 0 is claimed; interface 0 is also the one
// released.
constexpr int kConfiguration = 1;
constexpr int kInterface = 0;

// Little-endian: bytes {0x34, 0x12} give 0x1234.
uint16_t Le16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

// One control transfer; the byte count is the real one, also when short.
uint32_t Control(KxLibusbDevice& device, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                 uint8_t* data, uint32_t size, uint32_t& bytes) {
    // A null buffer is accepted only with size 0, that is, a transfer with no data stage.
    if (data == nullptr && size > 0) return KXLIB_ERR_INVALID_OUTBUFFER;
    // libusb takes a 16-bit length, so a buffer of 70000 bytes moves at most 65535.
    const uint16_t length = static_cast<uint16_t>(std::min<uint32_t>(size, 0xFFFF));
    const int done =
        libusb_control_transfer(device.handle, requestType, request, value, index, data, length, device.WaitMs());
    // A negative result is an error: it counts as 0 bytes and is mapped to a result code, while
    // any count of 0 or more gives result 0.
    bytes = done > 0 ? static_cast<uint32_t>(done) : 0;
    return KxLibusbResult(done);
}

uint32_t GetDescriptor(KxLibusbView& view, KxLibusbRequest& r) {
    if (r.input == nullptr || r.inputSize < kDescriptorRequestSize) return KXLIB_ERR_INVALID_INBUFFER;
    // The descriptor type at input[4] becomes the high byte and its index at input[5] the low
    // byte: 0x03 and 0x02 give 0x0302; bytes 6 and 7 give the index, little-endian.
    const uint16_t value = static_cast<uint16_t>(r.input[4] << 8 | r.input[5]);  // type, index
    return Control(*view.device, kStandardIn, kGetDescriptor, value, Le16(r.input + 6), r.output, r.outputSize,
                   r.bytes);
}

// The 18-byte request record: request at 13, value at 14, index at 16.
uint32_t Vendor(KxLibusbView& view, KxLibusbRequest& r, uint8_t requestType) {
    if (r.input == nullptr || r.inputSize != kVendorRecordSize) return KXLIB_ERR_INVALID_INBUFFER;
    return Control(*view.device, requestType, r.input[13], Le16(r.input + 14), Le16(r.input + 16), r.output,
                   r.outputSize, r.bytes);
}

uint32_t VendorIn(KxLibusbView& view, KxLibusbRequest& r) { return Vendor(view, r, kVendorIn); }
uint32_t VendorOut(KxLibusbView& view, KxLibusbRequest& r) { return Vendor(view, r, kVendorOut); }

// When the query fails, or configuration 1 is already active, the query's result is returned and
// nothing is set.
uint32_t ActivateConfiguration(libusb_device_handle* handle) {
    int active = 0;
    const int result = libusb_get_configuration(handle, &active);
    if (result != 0 || active == kConfiguration) return KxLibusbResult(result);
    return KxLibusbResult(libusb_set_configuration(handle, kConfiguration));
}

uint32_t Configure(KxLibusbView& view, KxLibusbRequest&) {
    KxLibusbDevice& device = *view.device;
    // The configured flag makes KxLibusbEndHold keep the claim when a hold ends, until Unconfigure
    // gives it back.
    if (device.configured) return KXLIB_ERR_ALREADY_CONFIGURED;
    if (const uint32_t result = KxLibusbClaim(device)) return result;
    device.configured = true;
    return 0;
}

// A held device keeps its interface until the hold ends, so no other
// program can claim it between an unconfigure and the next configure.
uint32_t Unconfigure(KxLibusbView& view, KxLibusbRequest&) {
    KxLibusbDevice& device = *view.device;
    // boundPipes counts the views bound by BindPipe (closing a bound handle also lowers it), so
    // all of them must unbind first.
    if (device.boundPipes > 0) return KXLIB_ERR_OPEN_PIPES;
    if (!device.configured) return KXLIB_ERR_NOT_CONFIGURED;
    device.configured = false;
    // With configured now false, KxLibusbEndHold releases the claim when the hold ends.
    return device.holder == nullptr ? KxLibusbReleaseClaim(device) : 0;
}

uint32_t DriverVersion(KxLibusbView&, KxLibusbRequest& r) {
    if (r.output == nullptr || r.outputSize < kDriverVersionSize) return KXLIB_ERR_INVALID_OUTBUFFER;
    std::fill_n(r.output, kDriverVersionSize, 0);
    r.output[0] = static_cast<uint8_t>(KX_USB_DRIVER_VERSION);
    r.output[1] = static_cast<uint8_t>(KX_USB_DRIVER_VERSION >> 8);
    r.bytes = kDriverVersionSize;
    return 0;
}

uint32_t BindPipe(KxLibusbView& view, KxLibusbRequest& r) {
    // A view's endpoint of 0 means unbound, so endpoint 0 cannot be bound.
    if (r.input == nullptr || r.inputSize < 1 || r.input[0] == 0) return KXLIB_ERR_INVALID_PARAMETER;
    if (!view.device->configured) return KXLIB_ERR_NOT_CONFIGURED;
    if (view.endpoint != 0) return KXLIB_ERR_ALREADY_BOUND;
    // Each view binds at most one endpoint; the device's count keeps Unconfigure refusing while
    // any view is bound.
    view.endpoint = r.input[0];
    view.device->boundPipes += 1;
    return 0;
}

uint32_t UnbindPipe(KxLibusbView& view, KxLibusbRequest&) {
    if (view.endpoint == 0) return KXLIB_ERR_NOT_BOUND;
    view.endpoint = 0;
    view.device->boundPipes -= 1;
    return 0;
}

uint32_t ResetPipe(KxLibusbView& view, KxLibusbRequest&) {
    if (view.endpoint == 0) return KXLIB_ERR_NOT_BOUND;
    // Only a clear-halt on the bound endpoint; nothing else is done with the pipe.
    return KxLibusbResult(libusb_clear_halt(view.device->handle, view.endpoint));
}

uint32_t GetTimeout(KxLibusbView& view, KxLibusbRequest& r) {
    const KxLibusbTimeouts& record = view.device->timeouts;
    // The record belongs to the device, shared by every view of it, and is copied out whole.
    if (r.output == nullptr || r.outputSize < record.size()) return KXLIB_ERR_INVALID_OUTBUFFER;
    std::copy(record.begin(), record.end(), r.output);
    r.bytes = static_cast<uint32_t>(record.size());
    return 0;
}

uint32_t SetTimeout(KxLibusbView& view, KxLibusbRequest& r) {
    KxLibusbTimeouts& record = view.device->timeouts;
    if (r.input == nullptr || r.inputSize < record.size()) return KXLIB_ERR_INVALID_INBUFFER;
    // Only the record's size is copied; further input bytes are ignored. Bytes 4 to 7 become the
    // wait WaitMs reads.
    std::copy_n(r.input, record.size(), record.begin());
    return 0;
}

struct CodeRow {
    uint32_t code;
    uint32_t (*run)(KxLibusbView&, KxLibusbRequest&);
};

// KxLibusbIoControl searches this table in order; a code not in it gives KXLIB_ERR_INVALID_IOCTL.
constexpr CodeRow kCodes[] = {
    {KX_IOCTL_GET_DESCRIPTOR, GetDescriptor},
    {KX_IOCTL_VENDOR_IN, VendorIn},
    {KX_IOCTL_VENDOR_OUT, VendorOut},
    {KX_IOCTL_CONFIGURE, Configure},
    {KX_IOCTL_UNCONFIGURE, Unconfigure},
    {KX_IOCTL_GET_DRIVER_VERSION, DriverVersion},
    {KX_IOCTL_BIND_PIPE, BindPipe},
    {KX_IOCTL_UNBIND_PIPE, UnbindPipe},
    {KX_IOCTL_RESET_PIPE, ResetPipe},
    {KX_IOCTL_GET_TIMEOUT, GetTimeout},
    {KX_IOCTL_SET_TIMEOUT, SetTimeout},
};

}  // namespace

KxLibusbContext::~KxLibusbContext() {
    // NewContext leaves the context null when libusb_init failed, so there is nothing to exit.
    if (context != nullptr) libusb_exit(context);
}

KxLibusbDevice::KxLibusbDevice(std::shared_ptr<KxLibusbContext> owner, int openedNode, libusb_device_handle* opened)
    : context(std::move(owner)), node(openedNode), handle(opened) {
    const uint32_t wait = kKxLibusbDefaultWaitMs;
    // Bytes 4 to 7 hold the wait in milliseconds, low byte first: 5000 (0x1388) gives 0x88, 0x13,
    // 0, 0.
    for (size_t i = 0; i < 4; ++i) timeouts[4 + i] = static_cast<uint8_t>(wait >> (8 * i));
}

KxLibusbDevice::~KxLibusbDevice() {
    // The claim goes back while the handle it needs is still open.
    KxLibusbReleaseClaim(*this);
    libusb_close(handle);  // leaves the node, which libusb did not open, to us
    close(node);
}

// A kernel driver bound to the interface is detached for the time of the
// claim.
uint32_t KxLibusbClaim(KxLibusbDevice& device) {
    // The flag lets a hold and a configure share one claim of the interface.
    if (device.claimed) return 0;
    if (const uint32_t result = ActivateConfiguration(device.handle)) return result;
    libusb_set_auto_detach_kernel_driver(device.handle, 1);  // not supported: nothing to detach
    if (const uint32_t result = KxLibusbResult(libusb_claim_interface(device.handle, kInterface))) return result;
    device.claimed = true;
    return 0;
}

uint32_t KxLibusbReleaseClaim(KxLibusbDevice& device) {
    if (!device.claimed) return 0;
    // The flag is cleared before the release, so a failed release is not tried again.
    device.claimed = false;
    return KxLibusbResult(libusb_release_interface(device.handle, kInterface));
}

unsigned int KxLibusbDevice::WaitMs() const {
    const uint32_t wait = static_cast<uint32_t>(timeouts[4] | timeouts[5] << 8 | timeouts[6] << 16) |
                          static_cast<uint32_t>(timeouts[7]) << 24;
    // A zeroed wait falls back to the default, so a record set to all zero still times transfers.
    return wait != 0 ? wait : kKxLibusbDefaultWaitMs;
}

uint32_t KxLibusbIoControl(KxLibusbView& view, uint32_t code, KxLibusbRequest& request) {
    for (const CodeRow& row : kCodes) {
        if (row.code == code) return row.run(view, request);
    }
    return KXLIB_ERR_INVALID_IOCTL;
}
