// The Windows command line is taken as UTF-16 and handed on as UTF-8, and the
// console shows kxload's UTF-8 output as such.
#include "tools/kxload/platform/Console.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kxlib/platform/windows/KxWideText.h"

namespace kxload {

namespace {

UINT gOutputCodePage = 0;

// The console keeps its code page after the program ends: give it back.
void RestoreOutputCodePage() { SetConsoleOutputCP(gOutputCodePage); }

}  // namespace

void PrepareConsole(int& argc, char**& argv) {
    gOutputCodePage = GetConsoleOutputCP();
    if (gOutputCodePage != 0 && gOutputCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        std::atexit(RestoreOutputCodePage);
    }
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return;
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    for (int i = 0; i < count; ++i) texts.push_back(KxUtf8FromWide(wide[i]));
    LocalFree(wide);
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    argc = count;
    argv = pointers.data();
}

}  // namespace kxload
