// Whether an output is a terminal, and how wide.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "tools/kxload/platform/Console.h"

namespace kxload {

bool IsTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

unsigned TerminalColumns(std::FILE* stream) {
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col != 0) return size.ws_col;
    // A terminal that does not tell its size (a serial console, some
    // emulators): the shell's idea of it, if any.
    const char* columns = std::getenv("COLUMNS");
    const long value = columns != nullptr ? std::strtol(columns, nullptr, 10) : 0;
    return value > 0 && value < 10000 ? static_cast<unsigned>(value) : 0;
}

}  // namespace kxload
