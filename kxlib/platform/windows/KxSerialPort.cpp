// The serial port layer on the Win32 communications functions.  The port is
// opened for synchronous I/O; every read waits as COMMTIMEOUTS says, so the
// read constant is the longest a read call waits, as on other systems.
//
// Windows itself gives a COM port to one handle at a time.  Systems that
// emulate the calls (Wine) need not, so every open also claims the port's
// name, which keeps out every other opener of this library.
#include "kxlib/platform/KxSerialPort.h"

#include <windows.h>

#include <cwchar>
#include <cwctype>

#include "kxlib/KxLib.h"
#include "kxlib/KxUsbDriver.h"
#include "kxlib/platform/KxNameClaim.h"
#include "kxlib/platform/windows/KxWideText.h"

struct KxSerialPort {
    HANDLE handle;
    intptr_t claim;  // 0: none
};

namespace {

// A peer that takes no byte fails a write after this long; a real line
// drains the longest frame in well under it at 9600 baud.
constexpr DWORD kWriteStallMs = 2000;

// "COM12" alone names no file: ports past COM9 are only reached through the
// device namespace, so a bare port name gets its \\.\ prefix.
std::wstring DevicePath(const char* path) {
    std::wstring wide = KxWideFromUtf8(path);
    const bool bareName = wide.size() > 3 && _wcsnicmp(wide.c_str(), L"COM", 3) == 0 &&
                          wide.find_first_not_of(L"0123456789", 3) == std::wstring::npos;
    return bareName ? L"\\\\.\\" + wide : wide;
}

// The claim of a port's path: "kxlib-port:" and the path in upper case,
// its backslashes made slashes (a mutex name may hold none).
uint32_t ClaimPort(const std::wstring& path, intptr_t* claim) {
    std::wstring name = path;
    for (wchar_t& c : name) c = c == L'\\' ? L'/' : static_cast<wchar_t>(towupper(c));
    return KxClaimName("kxlib-port:" + KxUtf8FromWide(name), claim);
}

void SetLine(DCB& dcb, uint32_t baudRate) {
    dcb.BaudRate = baudRate == 38400 ? CBR_38400 : CBR_9600;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = TRUE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = FALSE;
}

}  // namespace

uint32_t KxSerialOpenErrorCode(int error)
{
    switch (static_cast<DWORD>(error)) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:  // another handle holds the port
        return KXLIB_ERR_ACCESS_DENIED;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return KXLIB_ERR_PORT_NOT_FOUND;
    default:
        return KXLIB_ERR_OPEN_COM;
    }
}

uint32_t KxSerialPortOpen(const char* path, KxSerialPort** port)
{
    *port = nullptr;
    const std::wstring device = DevicePath(path);
    intptr_t claim = 0;
    if (ClaimPort(device, &claim) == KX_SYSERR_ALREADY_EXISTS) {
        return KXLIB_ERR_ACCESS_DENIED;
    }
    // No sharing: the port is ours alone while it is open.
    HANDLE handle = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (claim != 0) {
            KxUnclaimName(claim);
        }
        return KxSerialOpenErrorCode(static_cast<int>(error));
    }
    *port = new KxSerialPort{handle, claim};
    return 0;
}

uint32_t KxSerialPortConfigure(KxSerialPort* port, uint32_t baudRate, KxCommState* state)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!port || !GetCommState(port->handle, &dcb)) {
        return KXLIB_ERR_INIT_COM;
    }
    SetLine(dcb, baudRate);
    if (!SetCommState(port->handle, &dcb)) {
        return KXLIB_ERR_INIT_COM;
    }
    *state = KxCommState{dcb.BaudRate, dcb.ByteSize, dcb.Parity, 1, 1, 1};
    return 0;
}

uint32_t KxSerialPortSetTimeouts(KxSerialPort* port, const KxCommTimeouts& timeouts)
{
    if (!port) {
        return KXLIB_ERR_INIT_COM_TIMEOUT;
    }
    COMMTIMEOUTS applied{};
    applied.ReadIntervalTimeout = timeouts.readIntervalMs;
    applied.ReadTotalTimeoutMultiplier = timeouts.readMultiplierMs;
    applied.ReadTotalTimeoutConstant = timeouts.readConstantMs;
    applied.WriteTotalTimeoutMultiplier = timeouts.writeMultiplierMs;
    applied.WriteTotalTimeoutConstant = timeouts.writeConstantMs != 0 ? timeouts.writeConstantMs : kWriteStallMs;
    if (timeouts.readIntervalMs == 0 && timeouts.readMultiplierMs == 0 && timeouts.readConstantMs == 0) {
        // All zero would wait for ever; a zero constant takes what waits.
        applied.ReadIntervalTimeout = MAXDWORD;
    }
    return SetCommTimeouts(port->handle, &applied) ? 0 : KXLIB_ERR_INIT_COM_TIMEOUT;
}

void KxSerialPortDiscardInput(KxSerialPort* port)
{
    if (!port) {
        return;
    }
    DWORD errors = 0;
    (void)ClearCommError(port->handle, &errors, nullptr);
    (void)PurgeComm(port->handle, PURGE_RXABORT | PURGE_RXCLEAR);
    // Bytes still on their way into the queue while it was purged: only what
    // is there is read, so no read call waits.
    COMSTAT status{};
    uint8_t sink[64];
    while (ClearCommError(port->handle, &errors, &status) && status.cbInQue > 0) {
        DWORD got = 0;
        const DWORD wanted = status.cbInQue < sizeof sink ? status.cbInQue : DWORD(sizeof sink);
        if (!ReadFile(port->handle, sink, wanted, &got, nullptr) || got == 0) {
            break;
        }
    }
}

bool KxSerialPortWrite(KxSerialPort* port, const uint8_t* bytes, size_t count)
{
    if (!port) {
        return false;
    }
    size_t written = 0;
    while (written < count) {
        DWORD n = 0;
        const DWORD chunk = count - written > MAXDWORD ? MAXDWORD : DWORD(count - written);
        if (!WriteFile(port->handle, bytes + written, chunk, &n, nullptr) || n == 0) {
            return false;
        }
        written += n;
    }
    return true;
}

long KxSerialPortRead(KxSerialPort* port, uint8_t* buffer, size_t count)
{
    if (!port) {
        return -1;
    }
    DWORD got = 0;
    const DWORD wanted = count > 0x7FFFFFFF ? 0x7FFFFFFF : DWORD(count);
    if (!ReadFile(port->handle, buffer, wanted, &got, nullptr)) {
        return -1;  // the port failed or the device is gone
    }
    return long(got);
}

uint32_t KxSerialPortClose(KxSerialPort* port)
{
    if (!port) {
        return KX_SYSERR_INVALID_HANDLE;
    }
    const BOOL closed = CloseHandle(port->handle);
    const DWORD error = GetLastError();
    if (port->claim != 0) {
        KxUnclaimName(port->claim);
    }
    delete port;
    if (closed) {
        return 0;
    }
    return error == ERROR_INVALID_HANDLE ? KX_SYSERR_INVALID_HANDLE : error;
}
