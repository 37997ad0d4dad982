// The serial port layer on POSIX termios: what the serial link needs of a
// port, and nothing more.  Internal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <termios.h>

struct KxSerialPort;
struct KxCommTimeouts;  // kxlib/KxLibState.h

// Device path of port n (1..4) as the port map names it (KxPortMap.h).
// False when the path does not fit into size bytes or n is out of range.
bool KxSerialPortPath(uint32_t portNumber, char* path, size_t size);

// Maps the errno of a failed open to a result code: a port that someone holds
// (or that we may not use) KXLIB_ERR_ACCESS_DENIED, a path that leads to no
// port KXLIB_ERR_PORT_NOT_FOUND, anything else KXLIB_ERR_OPEN_COM.
uint32_t KxSerialOpenErrorCode(int error);

// Opens the device path for reading and writing, without making it the
// controlling terminal, and takes it exclusively (flock and TIOCEXCL).
// 0 and *port set, or a code of KxSerialOpenErrorCode and *port null.
uint32_t KxSerialPortOpen(const char* path, KxSerialPort** port);

// Reads the port's settings into state, makes the line raw 8N1 at the given
// baud rate (38400 or 9600) without flow control, applies it and raises DTR
// and RTS where the port has them.  0, or KXLIB_ERR_INIT_COM when refused.
uint32_t KxSerialPortConfigure(KxSerialPort* port, uint32_t baudRate, struct termios* state);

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

// Gives up the exclusive use, closes the port and frees it: 0, or the errno
// of a failed close.
int KxSerialPortClose(KxSerialPort* port);
