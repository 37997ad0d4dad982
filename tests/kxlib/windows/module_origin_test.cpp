// The simulated driver module comes only from the folder of kxlib.dll, by
// its full path: neither the current directory nor PATH can slip in another
// kxsimusb.dll, and a folder with any name serves.  A program sees the
// module's default devices with KXLIB_USB_DRIVER=sim, none with "none".
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "kxlib/UsbTestDevices.h"

#include "ChildProcess.h"
#include "tests/TempDir.h"

namespace {

namespace fs = std::filesystem;

fs::path Utf8Path(const std::string& text) { return fs::path(std::u8string(text.begin(), text.end())); }

const fs::path kBuilt = Utf8Path(TestProgramFolder());

// kxlib.dll loaded from `folder`: InitKxLib, InitKxUsbDeviceList and the
// device count with KXLIB_USB_DRIVER=sim, as "init list count" in hex.
std::string LoadAndList(const fs::path& folder) {
    HMODULE library = LoadLibraryExW((folder / L"kxlib.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (library == nullptr) return "not loaded: " + std::to_string(GetLastError());
    using Call = uint32_t (*)();
    auto bind = [&](const char* name) { return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(library, name))); };
    SetEnvironmentVariableW(L"KXLIB_USB_DRIVER", L"sim");
    char text[40];
    const uint32_t init = bind("InitKxLib")();
    const uint32_t list = bind("InitKxUsbDeviceList")();
    std::snprintf(text, sizeof text, "%08X %08X %u", init, list, bind("GetKxUsbDeviceCount")());
    bind("CloseKxLib")();
    SetEnvironmentVariableW(L"KXLIB_USB_DRIVER", nullptr);
    FreeLibrary(library);
    return text;
}

TEST(DriverModuleOrigin, NoModuleBesideTheLibraryMeansNoDriverNotOneFromCurrentDirectoryOrPath) {
    TempDir lonely, decoys;
    fs::copy_file(kBuilt / L"kxlib.dll", Utf8Path(lonely.Path("kxlib.dll")));
    fs::copy_file(kBuilt / L"decoy" / L"kxsimusb.dll", Utf8Path(decoys.Path("kxsimusb.dll")));
    const fs::path before = fs::current_path();
    fs::current_path(Utf8Path(decoys.Path("")));
    const std::wstring path = Utf8Path(decoys.Path("")).wstring() + L";" + _wgetenv(L"PATH");
    SetEnvironmentVariableW(L"PATH", path.c_str());

    EXPECT_EQ(LoadAndList(Utf8Path(lonely.Path(""))), "E0001107 E000128B 0");
    EXPECT_EQ(GetModuleHandleW(L"kxsimusb.dll"), nullptr) << "the decoy was loaded";
    fs::current_path(before);
}

TEST(DriverModuleOrigin, TheModuleBesideTheLibraryServesFromAFolderOfAnyName) {
    TempDir dir;
    const fs::path folder = Utf8Path(dir.Path("")) / Utf8Path("Pr\xC3\xBC" "fstand \xE2\x84\x96" "1");  // "Prüfstand №1"
    fs::create_directories(folder);
    fs::copy_file(kBuilt / L"kxlib.dll", folder / L"kxlib.dll");
    fs::copy_file(kBuilt / L"kxsimusb.dll", folder / L"kxsimusb.dll");
    EXPECT_EQ(LoadAndList(folder), "00000000 00000000 5");
}

// The helper's "--list": what a program linked to kxlib.dll finds.
std::string ProgramLists(const wchar_t* driver) {
    SetEnvironmentVariableW(L"KXLIB_USB_DRIVER", driver);
    ChildProcess helper({KX_USB_OPEN_HELPER, "--list"});
    std::string lines;
    for (std::string line; !(line = helper.ReadLine()).empty();) lines += line + "\n";
    EXPECT_EQ(helper.Wait(), 0);
    SetEnvironmentVariableW(L"KXLIB_USB_DRIVER", nullptr);
    return lines;
}

TEST(DriverModuleOrigin, ProgramFindsTheDefaultDevicesBesideTheLibrary) {
    EXPECT_EQ(ProgramLists(L"sim"), usbtest::kDefaultDevicesListed);
    EXPECT_EQ(ProgramLists(L"none"), "E0001107 E000128B 0\n");
}

}  // namespace
