// The ports file on Windows: found by any name the file system holds, and
// taken only from a file on a disk of at most KX_CONFIG_FILE_LIMIT bytes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "kxlib/KxLib.h"
#include "kxlib/platform/KxPortMap.h"
#include "kxlib/platform/windows/KxWideText.h"
#include "tests/TempDir.h"

namespace {

uint32_t TakeReason(std::string& path) {
    char text[4096] = "";
    const uint32_t reason = TakeKxIgnoredFile(text, sizeof text, nullptr);
    path = text;
    return reason;
}

TEST(ConfigFiles, PortsFileBeyondTheAnsiCodePageIsRead) {
    TempDir dir;
    // "Häfen Ω": one character of Windows-1252 and one beyond it.
    const std::string path = dir.Path("") + "H\xC3\xA4" "fen \xCE\xA9";
    HANDLE file = CreateFileW(KxWideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const std::string content = "COM2 = \\\\.\\COM7\r\n";
    DWORD written = 0;
    ::WriteFile(file, content.data(), DWORD(content.size()), &written, nullptr);
    CloseHandle(file);
    EXPECT_EQ(KxPortFromFile(path, 2), "\\\\.\\COM7");
}

TEST(ConfigFiles, DeviceOrTooLargeIsIgnoredAndNoted) {
    TempDir dir;
    std::string noted;
    while (TakeReason(noted) != 0) {}  // what other tests left
    const struct {
        const char* name;
        std::string path;
        uint32_t reason;
    } cases[] = {
        {"device", "NUL", KX_IGNORED_NOT_REGULAR},
        {"one byte larger", dir.Write("large", "COM1=X\n" + std::string(KX_CONFIG_FILE_LIMIT - 6, '#')),
         KX_IGNORED_TOO_LARGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KxPortFromFile(c.path, 1), "");
        EXPECT_EQ(TakeReason(noted), c.reason);
        EXPECT_EQ(noted, c.path);
    }
}

}  // namespace
