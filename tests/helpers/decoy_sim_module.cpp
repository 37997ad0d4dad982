// A stranger's libkxsimusb.so: it says so on stderr as soon as anything loads
// it, and offers no driver.
#include <cstdio>

struct KxUsbDriverOps;

namespace {

[[maybe_unused]] const bool kAnnounced = [] {
    std::fputs("decoy module loaded\n", stderr);
    return true;
}();

}  // namespace

extern "C" __attribute__((visibility("default"))) const KxUsbDriverOps* KxSimUsbDriverOps(void) { return nullptr; }
