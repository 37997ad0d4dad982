// The command line on a POSIX system: arguments and output are UTF-8 already.
#include "tools/kxload/platform/Console.h"

namespace kxload {

void PrepareConsole(int&, char**&) {}

}  // namespace kxload
