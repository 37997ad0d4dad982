// The environment of a Windows process is UTF-16: read it wide, so that a
// path with characters outside the ANSI code page arrives whole.
#include "kxlib/platform/KxEnvironment.h"

#include <windows.h>

#include "kxlib/platform/windows/KxWideText.h"

std::optional<std::string> KxEnvironmentValue(const char* name) {
    const std::wstring wideName = KxWideFromUtf8(name);
    const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    if (size == 0) {
        // Not set, or set to the empty text.
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
    value.resize(length < size ? length : 0);
    return KxUtf8FromWide(value);
}
