// Serial ports on Windows: COM<n> names are MS-DOS device names of the
// system, listed by QueryDosDeviceW.
#include "tools/kxload/platform/Ports.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cwchar>

#include "kxlib/platform/windows/KxWideText.h"

namespace kxload {

namespace {

// The device-namespace prefix, so that "\\.\COM12" and "COM12" are both looked up by their bare
// name.
constexpr wchar_t kDevicePrefix[] = L"\\\\.\\";

// "COM" and digits, in any letter case.
bool IsComName(const std::wstring& name) {
    // The size test needs at least one digit: "COM" alone fails, "com7" passes, "COM1A" fails.
    return name.size() > 3 && _wcsnicmp(name.c_str(), L"COM", 3) == 0 &&
           name.find_first_not_of(L"0123456789", 3) == std::wstring::npos;
}

// Skips the three letters: "COM12" gives 12, used only as the sort key.
unsigned long ComNumber(const std::string& name) { return std::strtoul(name.c_str() + 3, nullptr, 10); }

// Every MS-DOS device name, zero-separated; the buffer grows until it fits.
std::wstring DosDeviceNames() {
    std::wstring names(16384, L'\0');
    for (;;) {
        // With no name given, QueryDosDeviceW fills the buffer with every device name and returns
        // the count of characters stored, or zero on failure.
        const DWORD length = QueryDosDeviceW(nullptr, names.data(), static_cast<DWORD>(names.size()));
        if (length != 0) {
            names.resize(length);
            return names;
        }
        // Any other error, or a buffer past 16M characters, gives an empty string, and
        // SystemSerialPorts then returns an empty list.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || names.size() > (1u << 24)) return {};
        names.resize(names.size() * 2);
    }
}

}  // namespace

bool PortPathExists(const char* path) {
    const std::wstring wide = KxWideFromUtf8(path);
    const size_t prefix = std::wcslen(kDevicePrefix);
    const std::wstring name = wide.compare(0, prefix, kDevicePrefix) == 0 ? wide.substr(prefix) : wide;
    if (IsComName(name)) {
        wchar_t target[1024];
        // Succeeds only if the system has a mapping for that COM name.
        return QueryDosDeviceW(name.c_str(), target, 1024) != 0;
    }
    // Any other path counts as existing if its attributes can be read.
    return GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

const char kUserPortsFile[] = "%APPDATA%\\kxlib\\ports";
const char kSystemPortsFile[] = "%PROGRAMDATA%\\kxlib\\ports";

const char kPortsHelp[] =
    "Tells for each of COM1..COM4 the device path the library opens, where that\n"
    "path comes from (the variable KXLIB_COM<n>, %APPDATA%\\kxlib\\ports,\n"
    "%PROGRAMDATA%\\kxlib\\ports, or the default \\\\.\\COM<n>), and whether it\n"
    "exists; then the COM ports the system has (a KXLIB_COM<n> may name any\n"
    "of them, COM5 or \\\\.\\COM12 say).";
const char kPortsExamples[] =
    "kxload ports\n"
    "set KXLIB_COM1=COM5\n"
    "kxload ports --json";

std::optional<std::vector<std::string>> SystemSerialPorts() {
    std::vector<std::string> ports;
    const std::wstring names = DosDeviceNames();
    // Empty pieces between the closing terminators fail IsComName and are skipped.
    for (size_t start = 0; start < names.size();) {
        const size_t end = names.find(L'\0', start);
        const std::wstring name = names.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (IsComName(name)) {
            std::string text = KxUtf8FromWide(name);
            // Upper case makes "com3" and "COM3" one name for the sort and unique below.
            for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            ports.push_back(text);
        }
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    // Numeric order puts COM10 after COM9, where text order would put it after COM1.
    std::sort(ports.begin(), ports.end(),
              [](const std::string& a, const std::string& b) { return ComNumber(a) < ComNumber(b); });
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

}  // namespace kxload
