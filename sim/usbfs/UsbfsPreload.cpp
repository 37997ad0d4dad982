/*
 * Makes sure the process runs with umockdev's preload library: if the library is not loaded yet,
 * the program re-executes itself with it appended to LD_PRELOAD.
 */
#include "sim/usbfs/UsbfsPreload.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kxsim {

namespace {

constexpr const char* kPreload = "libumockdev-preload.so.0";

void Append(const char* name, const std::string& item, char separator) {
    const char* old = std::getenv(name);
    // An unset or empty variable gets the item alone; otherwise "a.so" becomes
    // "a.so:libumockdev-preload.so.0".
    const std::string value = old != nullptr && *old != '\0' ? std::string(old) + separator + item : item;
    setenv(name, value.c_str(), 1);
}

bool Preloaded() {
    // RTLD_NOLOAD only looks for an already loaded library and never loads it.
    void* library = dlopen(kPreload, RTLD_LAZY | RTLD_NOLOAD);
    if (library == nullptr) return false;
    dlclose(library);
    return true;
}

}  // namespace

void RunUnderUmockdev(char** argv) {
    if (Preloaded()) return;
    Append("LD_PRELOAD", kPreload, ':');
    // Under AddressSanitizer the preloaded library comes before its runtime.
    Append("ASAN_OPTIONS", "verify_asan_link_order=0", ':');
    execv("/proc/self/exe", argv);
    // execv returns only when it failed.
    std::perror("restarting under umockdev");
    std::exit(2);
}

}  // namespace kxsim
