// A program that loads libkxlib.so by a relative path, moves to another
// directory and only then initialises the library.
//   relative_load_helper LIBRARY DIRECTORY
// prints "<InitKxLib> <InitKxUsbDeviceList> <device count>" in hex.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace {

using Call = uint32_t (*)();

Call Bind(void* library, const char* name) { return reinterpret_cast<Call>(dlsym(library, name)); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s LIBRARY DIRECTORY\n", argv[0]);
        return 2;
    }
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 3;
    }
    const Call init = Bind(library, "InitKxLib");
    const Call list = Bind(library, "InitKxUsbDeviceList");
    const Call count = Bind(library, "GetKxUsbDeviceCount");
    const Call close = Bind(library, "CloseKxLib");
    if (init == nullptr || list == nullptr || count == nullptr || close == nullptr || chdir(argv[2]) != 0) {
        return 4;
    }
    const uint32_t initResult = init();
    const uint32_t listResult = list();
    std::printf("%08X %08X %u\n", initResult, listResult, count());
    close();
    return 0;
}
