// The serial port layer: what the serial link needs of a port, and nothing
// more.  Internal.
#pragma once

#include <cstddef>
#include <cstdint>

struct KxSerialPort;

// The line settings a port was given: raw 8N1 at the baud rate asked, no
// flow control, DTR and RTS raised while the port is open.
struct KxCommState {
    uint32_t baudRate;
    uint8_t dataBits;
    uint8_t parity;    // 0: none
    uint8_t stopBits;  // 1
    uint8_t dtrOn;
    uint8_t rtsOn;
};

// Serial time-outs of a port, in milliseconds (the read constant is what a
// single read call may wait).
struct KxCommTimeouts {
    uint32_t readIntervalMs;
    uint32_t readMultiplierMs;
    uint32_t readConstantMs;
    uint32_t writeMultiplierMs;
    uint32_t writeConstantMs;
};

// Device path of port n (1..4) as the port map names it (KxPortMap.h).
// False when the path does not fit into size bytes or n is out of range.
bool KxSerialPortPath(uint32_t portNumber, char* path, size_t size);

// Maps the system's reason for a failed open to a result code: a port that
// someone holds (or that we may not use) KXLIB_ERR_ACCESS_DENIED, a path that
// leads to no port KXLIB_ERR_PORT_NOT_FOUND, anything else KXLIB_ERR_OPEN_COM.
uint32_t KxSerialOpenErrorCode(int error);

// Opens the device path for reading and writing and takes it exclusively.
// 0 and *port set, or a code of KxSerialOpenErrorCode and *port null.
uint32_t KxSerialPortOpen(const char* path, KxSerialPort** port);

// Reads the port's settings, makes the line raw 8N1 at the given baud rate
// (38400 or 9600) without flow control, applies it, raises DTR and RTS where
// the port has them, and tells in *state what it set.  0, or
// KXLIB_ERR_INIT_COM when refused.
uint32_t KxSerialPortConfigure(KxSerialPort* port, uint32_t baudRate, KxCommState* state);

// Takes the read constant of the time-outs: the longest time one read call
// may wait.  0, or KXLIB_ERR_INIT_COM_TIMEOUT for a port that is not open.
uint32_t KxSerialPortSetTimeouts(KxSerialPort* port, const KxCommTimeouts& timeouts);

// Throws away every byte waiting in the input queue.
void KxSerialPortDiscardInput(KxSerialPort* port);

// Writes all count bytes: true when every byte went out.  A peer that stops
// taking bytes fails the write after a bounded wait instead of blocking.
bool KxSerialPortWrite(KxSerialPort* port, const uint8_t* bytes, size_t count);

// Reads up to count bytes: returns as soon as all count bytes have arrived,
// else when the read constant has passed since the call began.  The number
// of bytes read (possibly 0), or -1 when the port failed or the device is
// gone (end of file, EIO, hang-up): then it returns at once.
long KxSerialPortRead(KxSerialPort* port, uint8_t* buffer, size_t count);

// Gives up the exclusive use, closes the port and frees it: 0, or a system
// error value (KX_SYSERR_INVALID_HANDLE for a port that was no longer open).
uint32_t KxSerialPortClose(KxSerialPort* port);
