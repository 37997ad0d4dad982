// Driver modules through the dynamic loader.  The library's folder is found
// from the address of one of its own functions.
#include "kxlib/platform/KxModule.h"

#include <cstdlib>
#include <dlfcn.h>

namespace {

// The directory that holds this library, absolute and with a trailing slash;
// empty when it cannot be told.
std::string ResolveOwnDirectory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&KxModuleLoad), &info) == 0 || info.dli_fname == nullptr) return {};
    char* resolved = realpath(info.dli_fname, nullptr);
    if (resolved == nullptr) return {};
    const std::string path = resolved;
    std::free(resolved);
    return path.substr(0, path.rfind('/') + 1);
}

// The loader may have recorded this library by a relative path, which means
// something else once the program changes its directory: resolve it once,
// as the library is loaded, before the program can do so.
const std::string& OwnDirectory() {
    static const std::string directory = ResolveOwnDirectory();
    return directory;
}
[[maybe_unused]] const bool gOwnDirectoryResolved = !OwnDirectory().empty();

}  // namespace

std::string KxModuleFileName(const char* stem) { return std::string("lib") + stem + ".so"; }

KxModule* KxModuleLoad(const char* stem) {
    const std::string& directory = OwnDirectory();
    if (directory.empty()) return nullptr;
    return static_cast<KxModule*>(dlopen((directory + KxModuleFileName(stem)).c_str(), RTLD_NOW | RTLD_LOCAL));
}

void* KxModuleFunction(KxModule* module, const char* name) {
    return module != nullptr ? dlsym(module, name) : nullptr;
}

void KxModuleUnload(KxModule* module) {
    if (module != nullptr) dlclose(module);
}
