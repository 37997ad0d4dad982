// A program for the reconnect test, meant to run as a user who is not root:
// it starts a virtual box on a pseudo-terminal of its own, opens it as COM1,
// closes every device and opens COM1 again, as the window does for
// COM1 -> OFFLINE -> COM1.  Prints its user id, then the two open results
// in hex, one a line.
// Linked statically to the library, so that it runs from any directory.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

#include "kxlib/KxLib.h"
#include "sim/VirtualBox.h"
#include "sim/platform/posix/VirtualBoxPty.h"

namespace {

uint32_t OpenCom1() {
    uint32_t error = 0xDEADBEEF;
    return OpenKxCommDevice(1, KX_TAVO_IF_COM, 5, &error) != nullptr ? 0 : error;
}

}  // namespace

int main() {
    kxsim::VirtualBoxPty line(std::make_shared<kxsim::VirtualBox>(kxsim::DemoIdentity()));
    setenv("KXLIB_COM1", line.SlavePath().c_str(), 1);
    setenv("KXLIB_USB_DRIVER", "", 1);
    const uint32_t init = InitKxLib();
    if (init != 0 && init != KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS) {
        std::printf("init %08X\n", init);
        return 3;
    }
    std::printf("uid %u\n", unsigned(getuid()));
    std::printf("%08X\n", OpenCom1());
    CloseAllKxDevices();
    std::printf("%08X\n", OpenCom1());
    CloseKxLib();
    return 0;
}
