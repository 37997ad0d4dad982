// The serial port layer on POSIX termios.  The descriptor is non-blocking and
// every wait is a poll against a monotonic deadline, so no call can hang
// longer than the time it was given.
#include "kxlib/platform/KxSerialPort.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <termios.h>

#include "kxlib/KxLib.h"
#include "kxlib/KxUsbDriver.h"

struct KxSerialPort {
    int fd;
    uint32_t readConstantMs;
};

namespace {

// A peer that takes no byte for this long fails the write (a real line
// drains a frame in well under this at 9600 baud).
constexpr int64_t kWriteStallNs = 2'000'000'000;

int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Waits until the descriptor is ready for events or the deadline passes:
// 1 ready (or hung up: the following read or write tells), 0 deadline
// passed, -1 failure.
int WaitReady(int fd, short events, int64_t deadlineNs)
{
    for (;;) {
        const int64_t remainingNs = deadlineNs - MonotonicNs();
        if (remainingNs <= 0) {
            return 0;
        }
        const timespec wait{time_t(remainingNs / 1'000'000'000), long(remainingNs % 1'000'000'000)};
        pollfd pfd{fd, events, 0};
        const int ready = ppoll(&pfd, 1, &wait, nullptr);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        if (ready == 0) {
            continue;  // the loop head decides on the deadline
        }
        if (pfd.revents & POLLNVAL) {
            return -1;
        }
        return 1;
    }
}

speed_t BaudConstant(uint32_t baudRate)
{
    return baudRate == 38400 ? B38400 : B9600;
}

// Raises DTR and RTS.  Pseudo-terminals and some adapters have no modem
// lines; that is no reason to refuse the port.
void RaiseModemLines(int fd)
{
    int lines = TIOCM_DTR | TIOCM_RTS;
    (void)ioctl(fd, TIOCMBIS, &lines);
}

}  // namespace

uint32_t KxSerialOpenErrorCode(int error)
{
    switch (error) {
    case EBUSY:        // TIOCEXCL of another holder
    case EWOULDBLOCK:  // flock of another holder
    case EACCES:       // no permission on the device node
    case EPERM:
        return KXLIB_ERR_ACCESS_DENIED;
    case ENOENT:       // no such path
    case ENOTDIR:      // a path component is not a directory
    case ENXIO:        // the node exists, the port behind it does not
    case ENODEV:
        return KXLIB_ERR_PORT_NOT_FOUND;
    default:
        return KXLIB_ERR_OPEN_COM;
    }
}

uint32_t KxSerialPortOpen(const char* path, KxSerialPort** port)
{
    *port = nullptr;
    // Non-blocking, so that the open does not wait for a carrier either.
    const int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return KxSerialOpenErrorCode(errno);
    }
    // Both locks: flock keeps out every cooperating opener (also root and
    // another descriptor of this process), TIOCEXCL every other one.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
        const int error = errno;
        close(fd);
        return KxSerialOpenErrorCode(error);
    }
    *port = new KxSerialPort{fd, 0};
    return 0;
}

uint32_t KxSerialPortConfigure(KxSerialPort* port, uint32_t baudRate, KxCommState* state)
{
    termios line{};
    if (!port || tcgetattr(port->fd, &line) != 0) {
        return KXLIB_ERR_INIT_COM;
    }
    // Raw bytes in both directions: no break, parity marking, stripping,
    // CR/LF translation or software flow control on input ...
    line.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    // ... no output processing ...
    line.c_oflag &= ~tcflag_t(OPOST);
    // ... no echo, lines or signals ...
    line.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // ... 8 data bits, no parity, 1 stop bit, modem lines ignored, no
    // hardware flow control; DTR drops when the port is closed.
    line.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
    line.c_cflag |= tcflag_t(CS8 | CREAD | CLOCAL | HUPCL);
    // One byte satisfies a read, so that a read of 0 bytes means end of file;
    // waiting is done by poll.
    line.c_cc[VMIN] = 1;
    line.c_cc[VTIME] = 0;
    if (cfsetispeed(&line, BaudConstant(baudRate)) != 0 || cfsetospeed(&line, BaudConstant(baudRate)) != 0 ||
        tcsetattr(port->fd, TCSANOW, &line) != 0) {
        return KXLIB_ERR_INIT_COM;
    }
    RaiseModemLines(port->fd);
    *state = KxCommState{baudRate == 38400 ? 38400u : 9600u, 8, 0, 1, 1, 1};
    return 0;
}

uint32_t KxSerialPortSetTimeouts(KxSerialPort* port, const KxCommTimeouts& timeouts)
{
    if (!port) {
        return KXLIB_ERR_INIT_COM_TIMEOUT;
    }
    port->readConstantMs = timeouts.readConstantMs;
    return 0;
}

void KxSerialPortDiscardInput(KxSerialPort* port)
{
    if (!port) {
        return;
    }
    (void)tcflush(port->fd, TCIFLUSH);
    // Bytes still on their way into the queue while it was flushed.
    uint8_t sink[64];
    while (read(port->fd, sink, sizeof sink) > 0) {
    }
}

bool KxSerialPortWrite(KxSerialPort* port, const uint8_t* bytes, size_t count)
{
    if (!port) {
        return false;
    }
    size_t written = 0;
    int64_t deadlineNs = MonotonicNs() + kWriteStallNs;
    while (written < count) {
        const ssize_t n = write(port->fd, bytes + written, count - written);
        if (n > 0) {
            written += size_t(n);
            deadlineNs = MonotonicNs() + kWriteStallNs;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0 || errno != EAGAIN || WaitReady(port->fd, POLLOUT, deadlineNs) != 1) {
            return false;
        }
    }
    return true;
}

long KxSerialPortRead(KxSerialPort* port, uint8_t* buffer, size_t count)
{
    if (!port) {
        return -1;
    }
    const int64_t deadlineNs = MonotonicNs() + int64_t(port->readConstantMs) * 1'000'000;
    size_t received = 0;
    while (received < count) {
        const ssize_t n = read(port->fd, buffer + received, count - received);
        if (n > 0) {
            received += size_t(n);
            continue;
        }
        if (n == 0) {
            return -1;  // end of file: the device is gone
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN) {
            return -1;  // EIO and the like: the device is gone
        }
        const int ready = WaitReady(port->fd, POLLIN, deadlineNs);
        if (ready < 0) {
            return -1;
        }
        if (ready == 0) {
            break;
        }
    }
    return long(received);
}

uint32_t KxSerialPortClose(KxSerialPort* port)
{
    if (!port) {
        return KX_SYSERR_INVALID_HANDLE;
    }
    // The exclusive-use flag lives with the terminal, not the descriptor: a
    // pseudo-terminal or a port whose other end stays open would keep it, and
    // the next open by anyone but root would fail.
    (void)ioctl(port->fd, TIOCNXCL);
    const int result = close(port->fd) == 0 ? 0 : errno;
    delete port;
    if (result == 0) {
        return 0;
    }
    return result == EBADF ? KX_SYSERR_INVALID_HANDLE : KX_SYSERR_GEN_FAILURE;
}
