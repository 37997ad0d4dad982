// Driver modules as DLLs.  The library's folder is found from the address of
// one of its own functions; a module is loaded by its full path, and what it
// needs in turn only from its own folder and the system folder.
#include "kxlib/platform/KxModule.h"

#include <windows.h>

#include "kxlib/platform/windows/KxWideText.h"

namespace {

// The full path of the module that holds this code; empty when it cannot be
// told.
std::wstring OwnModulePath() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&KxModuleLoad), &self)) {
        return {};
    }
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);  // cut off: a long path
    }
}

}  // namespace

std::string KxModuleFileName(const char* stem) { return std::string(stem) + ".dll"; }

KxModule* KxModuleLoad(const char* stem) {
    const std::wstring own = OwnModulePath();
    const size_t slash = own.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return nullptr;
    const std::wstring path = own.substr(0, slash + 1) + KxWideFromUtf8(KxModuleFileName(stem));
    HMODULE module =
        LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    return reinterpret_cast<KxModule*>(module);
}

void* KxModuleFunction(KxModule* module, const char* name) {
    if (module == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(module), name));
}

void KxModuleUnload(KxModule* module) {
    if (module != nullptr) FreeLibrary(reinterpret_cast<HMODULE>(module));
}
