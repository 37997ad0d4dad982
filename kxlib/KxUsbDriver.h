/*
 * The USB driver interface of KxLib.
 *
 * KxLib never touches USB itself: it talks to the box maker's USB driver, whose
 * devices it finds through a device-interface enumeration and drives with I/O
 * control requests on handles opened on a device path.  This header is the
 * small table of operations that stands for that driver.  InitKxLib binds one
 * table (see KxSetUsbDriver in KxLib.h); every USB operation of the library
 * goes through it.
 *
 * Conventions
 * - Every operation returns 0 on success or a system error value: one of the
 *   KX_SYSERR_ numbers below, or one of the driver's own failure codes, which
 *   are KxLib result codes (for example KXLIB_ERR_DEVICE_NOT_PRESENT when the
 *   device was unplugged, KXLIB_ERR_ALREADY_CONFIGURED from configure).  The
 *   library hands these values on unchanged.
 * - `context` of the table is passed back as the first argument of each call.
 * - Handles are opaque; NULL means none.  A handle stays valid until
 *   closeHandle, also after the device was unplugged (requests on it then fail
 *   with KXLIB_ERR_DEVICE_NOT_PRESENT).
 * - Overlapped requests: a request issued with a KxUsbOverlapped record on a
 *   handle opened for overlapped use may answer KX_SYSERR_IO_PENDING; it then
 *   completes later, stores its status and byte count in the record and
 *   signals the record's event.  waitOverlapped waits for that completion.
 *   A request that completes at once with such a record also signals the
 *   event, so a caller may always wait on the event after a request.
 * - Events are created by the library and are auto-reset events.  On Linux an
 *   event is an eventfd descriptor (non-semaphore mode, so one read resets
 *   it); the driver signals it by writing the 8-byte value 1 to it.  On
 *   Windows it is an event object whose HANDLE the field holds as
 *   HandleToLong gives it (kernel handles fit in 32 bits, also in 64-bit
 *   processes); the driver signals it with SetEvent(LongToHandle(eventFd)).
 *   The field stays an int, so the record is the same for Linux drivers.
 * - The operations may be called from any thread; the library serialises its
 *   requests with its own locks.
 */
#ifndef KXLIB_KXUSBDRIVER_H
#define KXLIB_KXUSBDRIVER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* System error values the library looks at. */
#define KX_SYSERR_FILE_NOT_FOUND     2u
#define KX_SYSERR_PATH_NOT_FOUND     3u
#define KX_SYSERR_ACCESS_DENIED      5u
#define KX_SYSERR_INVALID_HANDLE     6u
#define KX_SYSERR_NOT_ENOUGH_MEMORY  8u
#define KX_SYSERR_GEN_FAILURE       31u
#define KX_SYSERR_INVALID_PARAMETER 87u
#define KX_SYSERR_INSUFFICIENT_BUFFER 122u
#define KX_SYSERR_ALREADY_EXISTS   183u
#define KX_SYSERR_NO_MORE_ITEMS    259u
#define KX_SYSERR_NOT_OWNER        288u
#define KX_SYSERR_IO_PENDING       997u

/* Class identifier of a device interface. */
typedef struct KxGuid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
} KxGuid;

/* {66449D12-3A21-4AE8-BA11-203007D9A856}: the class under which the driver
 * registers each of its devices. */
#define KX_DEVICE_INTERFACE_GUID_INIT \
    {0x66449D12u, 0x3A21u, 0x4AE8u, {0xBAu, 0x11u, 0x20u, 0x30u, 0x07u, 0xD9u, 0xA8u, 0x56u}}

/* Flags of getClassDevs: present devices only, by interface class. */
#define KX_DIGCF_PRESENT          0x02u
#define KX_DIGCF_DEVICEINTERFACE  0x10u

/* I/O control codes of the driver. */
#define KX_IOCTL_GET_DESCRIPTOR      0x80942006u
#define KX_IOCTL_CONFIGURE           0x80942024u
#define KX_IOCTL_UNCONFIGURE         0x80942028u
#define KX_IOCTL_VENDOR_IN           0x80942032u
#define KX_IOCTL_VENDOR_OUT          0x80942035u
#define KX_IOCTL_GET_TIMEOUT         0x8094203Cu
#define KX_IOCTL_SET_TIMEOUT         0x80942040u
#define KX_IOCTL_GET_DRIVER_VERSION  0x8094206Cu
#define KX_IOCTL_BIND_PIPE           0x80942078u
#define KX_IOCTL_UNBIND_PIPE         0x8094207Cu
#define KX_IOCTL_RESET_PIPE          0x80942080u

/* The driver version that KX_IOCTL_GET_DRIVER_VERSION must report. */
#define KX_USB_DRIVER_VERSION 0x0200u

typedef struct KxUsbDeviceSet* KxUsbDeviceSetHandle; /* a device-interface list */
typedef struct KxUsbFile* KxUsbHandle;               /* an open device path */

/* One device interface of a list (the "interface record"): cbSize must be
 * sizeof(KxUsbInterfaceData) when it is handed to enumInterfaces. */
typedef struct KxUsbInterfaceData {
    uint32_t cbSize;
    KxGuid interfaceClass;
    uint32_t flags;
    uintptr_t reserved;
} KxUsbInterfaceData;

/* The interface detail: cbSize is set to 5 by the caller; the driver writes
 * the zero-terminated device path behind it. */
typedef struct KxUsbInterfaceDetail {
    uint32_t cbSize;
    char devicePath[1];
} KxUsbInterfaceDetail;

/* Record of an overlapped request. */
typedef struct KxUsbOverlapped {
    uint32_t offset;      /* zeroed by the caller */
    uint32_t offsetHigh;  /* zeroed by the caller */
    int eventFd;          /* event signalled on completion (see above) */
    uint32_t status;      /* driver's: result of the completed request */
    uint32_t bytes;       /* driver's: byte count of the completed request */
    uint32_t pending;     /* driver's: 1 while the request has not completed */
} KxUsbOverlapped;

typedef struct KxUsbDriverOps {
    void* context;

    /* The list of present device interfaces of a class.  *set receives the
     * list, or NULL when the list could not be made (the result then tells
     * why). */
    uint32_t (*getClassDevs)(void* context, const KxGuid* interfaceClass, uint32_t flags,
                             KxUsbDeviceSetHandle* set);
    /* Interface memberIndex of the list; KX_SYSERR_NO_MORE_ITEMS past the end. */
    uint32_t (*enumInterfaces)(void* context, KxUsbDeviceSetHandle set, const KxGuid* interfaceClass,
                               uint32_t memberIndex, KxUsbInterfaceData* data);
    /* The detail (device path) of an enumerated interface.  With detail NULL
     * and detailSize 0 it only reports the needed size in *requiredSize and
     * answers KX_SYSERR_INSUFFICIENT_BUFFER. */
    uint32_t (*getInterfaceDetail)(void* context, KxUsbDeviceSetHandle set, const KxUsbInterfaceData* data,
                                   KxUsbInterfaceDetail* detail, uint32_t detailSize,
                                   uint32_t* requiredSize);
    uint32_t (*destroyDeviceSet)(void* context, KxUsbDeviceSetHandle set);

    /* Opens a device path for reading and writing, plain or for overlapped
     * requests.  A missing path answers KX_SYSERR_FILE_NOT_FOUND. */
    uint32_t (*openPath)(void* context, const char* path, int overlapped, KxUsbHandle* handle);
    uint32_t (*closeHandle)(void* context, KxUsbHandle handle);

    /* One I/O control request.  *bytesReturned (may be NULL) receives the byte
     * count, also when the request fails. */
    uint32_t (*ioControl)(void* context, KxUsbHandle handle, uint32_t code,
                          const void* input, uint32_t inputSize,
                          void* output, uint32_t outputSize,
                          uint32_t* bytesReturned, KxUsbOverlapped* overlapped);
    /* Waits until the overlapped request has completed; answers its status
     * and byte count. */
    uint32_t (*waitOverlapped)(void* context, KxUsbHandle handle, KxUsbOverlapped* overlapped,
                               uint32_t* bytesReturned);
    /* Cancels the pending requests of a handle. */
    uint32_t (*cancel)(void* context, KxUsbHandle handle);

    /* Optional (NULL when the driver cannot tell).  From now until
     * unwatchChanges, calls notify(notifyContext) after each USB device that
     * was plugged in or pulled out, from any thread and holding no lock that
     * its other operations take, but never from within watchChanges itself.
     * 0, or a result code when it cannot watch. */
    uint32_t (*watchChanges)(void* context, void (*notify)(void* notifyContext), void* notifyContext);
    /* Stops watching; once it returns, notify runs no more. */
    void (*unwatchChanges)(void* context);
    /* Optional (NULL when the driver cannot tell).  Whether a device is still
     * plugged in, told without a request to the device: by an open handle of
     * it or, with handle NULL, by its device path.  0 when it is there,
     * KXLIB_ERR_DEVICE_NOT_PRESENT when it is gone. */
    uint32_t (*devicePresent)(void* context, KxUsbHandle handle, const char* path);
    /* Optional (NULL: the library keeps a device to one open by a named lock
     * of its own).  Makes an open handle the one holder of its device on the
     * whole machine, before the device is configured: 0;
     * KXLIB_ERR_USB_DEVICE_IS_IN_USE while another handle, of any process,
     * holds it or another program uses it; else the driver's error.  The hold
     * ends when the handle is closed, also when its process ends. */
    uint32_t (*holdDevice)(void* context, KxUsbHandle handle);
    /* Optional (NULL when the driver cannot tell).  The vendor and product id
     * of the device at a path, told without opening it (so also of a device
     * this user may not open): 0, or KX_SYSERR_FILE_NOT_FOUND. */
    uint32_t (*pathIds)(void* context, const char* path, uint16_t* vendorId, uint16_t* productId);
} KxUsbDriverOps;

#ifdef __cplusplus
}
#endif

#endif /* KXLIB_KXUSBDRIVER_H */
