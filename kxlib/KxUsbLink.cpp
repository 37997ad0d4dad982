// The USB driver link: every request of the library to the driver passes
// through KxUsbIoctl.  The requests of one box pass one at a time under its
// box lock (KxBoxLock.h), which stands for the driver's transfer lock: a
// single lock for all devices would make every box wait while one takes its
// time to answer (a direct download's erase may take seconds).
#include "kxlib/KxUsbLink.h"

#include "kxlib/KxLibState.h"

namespace {

void PutLittleEndian(KxVendorRequest& record, std::size_t offset, uint32_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) record[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

KxVendorRequest MakeKxVendorRequest(uint8_t request, uint16_t value, uint16_t index) {
    KxVendorRequest record{};
    PutLittleEndian(record, 0, 0x00010000u, 4);  // flags
    PutLittleEndian(record, 4, 2u, 4);           // requestType: vendor request
    PutLittleEndian(record, 8, 0u, 4);           // reserved
    record[12] = 0;                              // reservedBits
    record[13] = request;
    PutLittleEndian(record, 14, value, 2);
    PutLittleEndian(record, 16, index, 2);
    return record;
}

uint32_t KxUsbIoctl(KxUsbHandle driverHandle, KxUsbOverlapped* overlapped, uint32_t code,
                    const void* input, uint32_t inputSize, void* output, uint32_t outputSize,
                    uint32_t* bytesReturned) {
    if (driverHandle == nullptr) return KXLIB_ERR_DEVICE_NOT_OPEN;
    const KxUsbDriverOps* driver = KxState().usbDriver;
    if (driver == nullptr) return KXLIB_ERR_USB_SUPPORT_IS_NOT_INITIALIZED;

    uint32_t bytes = 0;
    uint32_t result = driver->ioControl(driver->context, driverHandle, code, input, inputSize, output, outputSize,
                                        &bytes, overlapped);
    if (result == KX_SYSERR_IO_PENDING && overlapped != nullptr)
        result = driver->waitOverlapped(driver->context, driverHandle, overlapped, &bytes);
    if (bytesReturned != nullptr) *bytesReturned = bytes;
    return result;
}
