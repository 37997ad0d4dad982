#include "usbfs/ChildChecks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "kxlib/KxLib.h"
#include "kxlib/platform/posix/usb/KxLibusbDriver.h"

namespace {

int failures = 0;

void Expect(bool ok, const char* what) {
    if (!ok) {
        std::printf("failed: %s\n", what);
        ++failures;
    }
}

// The node is there, but only root may open it for use: the driver refuses
// it, and the listing counts it as refused instead of listing it.
int RefusedUser(const char* node) {
    Expect(getuid() != 0, "runs as another user than root");
    const KxUsbDriverOps* driver = KxLibusbDriverOps();
    KxUsbHandle opened = nullptr;
    Expect(driver->openPath(driver->context, node, 0, &opened) == KX_SYSERR_ACCESS_DENIED, "open is refused");
    Expect(opened == nullptr, "no handle");
    Expect(InitKxLib() == 0, "InitKxLib");
    // Found by its ids, and without them as a device that may be a box.
    for (const bool idList : {true, false}) {
        if (!idList) unsetenv("KXLIB_USB_IDS");
        Expect(InitKxUsbDeviceList() == 0, "the listing finds a device");
        Expect(GetKxUsbDeviceCount() == 0, "but lists none");
        Expect(GetKxUsbRefusedCount() == 1, "and counts one refused");
        uint16_t vendor = 0;
        uint16_t product = 0;
        Expect(GetKxUsbRefusedIds(0, &vendor, &product) == 0 && vendor == 0x4B58 && product == 0x0001,
               "the refused device's ids");
        Expect(GetKxUsbRefusedIds(1, &vendor, &product) == KXLIB_ERR_WRONG_DEVICE_NUMBER, "no second one");
    }
    CloseKxLib();
    std::printf(failures == 0 ? "ok\n" : "not ok\n");
    return failures == 0 ? 0 : 1;
}

// What a user who may only read a box's node could take: the name of a
// lock in the abstract socket namespace, and a lock on the node opened for
// reading.  Holds both until standard input ends.
int Squat(const char* node, const char* lockName) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = std::string("kxlib/") + lockName;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = bind(socketFd, reinterpret_cast<const sockaddr*>(&address),
                            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())) == 0;
    const int nodeFd = open(node, O_RDONLY);
    const bool locked = nodeFd >= 0 && flock(nodeFd, LOCK_EX | LOCK_NB) == 0;
    std::printf("bound %d locked %d\n", bound ? 1 : 0, locked ? 1 : 0);
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return 0;
}

}  // namespace

int RunChildCheck(int argc, char** argv) {
    const std::string check = argc > 0 ? argv[0] : "";
    if (check == "refused-user" && argc == 2) return RefusedUser(argv[1]);
    if (check == "squat" && argc == 3) return Squat(argv[1], argv[2]);
    std::fprintf(stderr, "unknown child check\n");
    return 2;
}

std::vector<std::string> ChildCheckAsOtherUser(const std::vector<std::string>& check) {
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return {};
    std::vector<std::string> command = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", self, "--child"};
    command.insert(command.end(), check.begin(), check.end());
    return command;
}
