// The serial port layer on POSIX termios.
#include "kxlib/platform/KxSerialPort.h"

#include <cerrno>
#include <unistd.h>

struct KxSerialPort {
    int fd;
};

int KxSerialPortClose(KxSerialPort* port) {
    if (port == nullptr) return EBADF;
    const int result = close(port->fd);
    const int error = result == 0 ? 0 : errno;
    delete port;
    return error;
}
