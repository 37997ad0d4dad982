// A virtual box on a serial line that the test process serves itself: a
// pseudo-terminal, whose slave path the library opens as a COM port.
#pragma once

#include "sim/platform/posix/VirtualBoxPty.h"

namespace testsys {

constexpr bool kBoxLineInProcess = true;
using BoxLine = kxsim::VirtualBoxPty;

}  // namespace testsys
