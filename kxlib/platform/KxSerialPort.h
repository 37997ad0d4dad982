// The serial port layer on POSIX termios: what the serial link needs of a
// port, and nothing more.  Internal.
#pragma once

#include <cstdint>

struct KxSerialPort;

// Closes the port and frees it: 0, or the errno of a failed close.
int KxSerialPortClose(KxSerialPort* port);
