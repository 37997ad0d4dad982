// The terminal on a POSIX system: arguments and output are UTF-8 already.
#include "tools/kxload/platform/Console.h"

#include <unistd.h>

namespace kxload {

void PrepareConsole(int&, char**&) {}

bool ErrorOutputIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

}  // namespace kxload
