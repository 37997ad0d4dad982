// Events as Win32 auto-reset events.  The record keeps the handle in its
// 32-bit event field: Win32 handles carry their value in the low 32 bits
// (HandleToLong / LongToHandle), so nothing is lost.
#include "kxlib/platform/KxEvent.h"

#include <windows.h>

#include "kxlib/KxLib.h"

uint32_t KxEventCreate(KxUsbOverlapped& overlapped) {
    overlapped.eventFd = 0;
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (event == nullptr) return GetLastError();
    overlapped.eventFd = HandleToLong(event);
    return 0;
}

uint32_t KxEventClose(KxUsbOverlapped& overlapped) {
    const long value = overlapped.eventFd;
    overlapped.eventFd = 0;
    if (value == 0) return 0;
    if (CloseHandle(LongToHandle(value))) return 0;
    const DWORD error = GetLastError();
    return error == ERROR_INVALID_HANDLE ? 0 : error;
}

uint32_t KxEventWait(KxUsbOverlapped& overlapped, uint32_t timeoutMs) {
    switch (WaitForSingleObject(LongToHandle(overlapped.eventFd), timeoutMs)) {
        case WAIT_OBJECT_0: return 0;
        case WAIT_TIMEOUT: return KXLIB_ERR_TIMEOUT;
        default: return GetLastError();
    }
}
