// Reading the file on Windows: names beyond the ANSI code page, a file that
// another program holds, a directory, a device.
#include <windows.h>

#include <filesystem>

#include "kxlib/platform/windows/KxWideText.h"
#include "tests/image/HexFixture.h"

namespace {

const std::string kExample = ":020000021000EC\r\n:0400100001020304E2\r\n:00000001FF\r\n";

TEST_F(HexFileTest, AnyFileNameIsRead) {
    // "Zähler Ω.hex": one character of Windows-1252 and one beyond it.
    const std::string path = PathOf("") + "Z\xC3\xA4hler \xCE\xA9.hex";
    {
        HANDLE file = CreateFileW(KxWideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ::WriteFile(file, kExample.data(), DWORD(kExample.size()), &written, nullptr);
        CloseHandle(file);
    }
    ReadPath(path);
    EXPECT_TRUE(observer.messages.empty());
    EXPECT_EQ(result.hexReadError, 0u);
    EXPECT_EQ(result.imageMin, 0x10010u);
    EXPECT_EQ(result.hexFilePath, path);
}

TEST_F(HexFileTest, FileThatAnotherProgramWritesIsNotRead) {
    const std::string path = WriteFile("busy.hex", kExample);
    HANDLE writer = CreateFileW(KxWideFromUtf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    ReadPath(path);
    CloseHandle(writer);
    EXPECT_EQ(observer.messages, (std::vector<std::string>{OpenError(2064, ERROR_SHARING_VIOLATION), kInvalidPointer}));
    ExpectNotRead(result);
}

TEST_F(HexFileTest, DirectoryFailsAtTheOpenWithItsCode) {
    ReadPath(PathOf(""));
    EXPECT_EQ(observer.messages, (std::vector<std::string>{OpenError(2064, ERROR_ACCESS_DENIED), kInvalidPointer}));
    ExpectNotRead(result);
}

// A device reads as empty, like an empty file: files without data.
TEST_F(HexFileTest, FilesWithoutDataAreNotRead) {
    ExpectNoDataIn({"NUL", WriteFile("empty.hex", "")});
}

}  // namespace
