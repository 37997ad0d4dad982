// The serial port map: which path a COM port uses, from the variable, the
// user's ports file, the system's ports file or the default device name.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "kxlib/KxLib.h"
#include "kxlib/platform/KxPortMap.h"
#include "TestSystem.h"
#include "tests/TempDir.h"

namespace {

// Sets an environment variable for the life of the object, then restores it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = getenv(name)) saved_ = old, hadValue_ = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedVariable() { hadValue_ ? setenv(name_, saved_.c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::string saved_;
    bool hadValue_ = false;
};

class PortMap : public ::testing::Test {
protected:
    TempDir dir;
    ScopedVariable com1{"KXLIB_COM1", nullptr};
    ScopedVariable com2{"KXLIB_COM2", nullptr};
};

TEST_F(PortMap, FileLinesNameTheirPort) {
    const std::string file = dir.Write("ports",
                                       "# bench 3\n"
                                       "\n"
                                       "COM1=/dev/serial/by-id/usb-first\r\n"
                                       "  COM2 =  /dev/ttyUSB7  \n"
                                       "COM3\n"
                                       "COM4=\n"
                                       "COM1=/dev/serial/by-id/usb-second\n"
                                       "com2=/dev/lower-case-is-another-name\n");
    const struct {
        uint32_t port;
        const char* path;
    } cases[] = {
        {1, "/dev/serial/by-id/usb-second"},  // the last line for a port wins
        {2, "/dev/ttyUSB7"},                  // blanks around name and path do not count
        {3, ""},                              // a line without '=' names nothing
        {4, ""},                              // nor does an empty path
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(KxPortFromFile(file, c.port), c.path);
    }
    EXPECT_EQ(KxPortFromFile(dir.Path("missing"), 1), "");
    EXPECT_EQ(KxPortFromFile("", 1), "");
}

TEST_F(PortMap, VariableThenUserFileThenSystemFileThenDefault) {
    const KxPortMapFiles files{dir.Write("user", "COM1=/dev/user1\nCOM2=/dev/user2\n"),
                               dir.Write("system", "COM1=/dev/system1\nCOM2=/dev/system2\nCOM3=/dev/system3\n")};
    setenv("KXLIB_COM1", "/dev/variable1", 1);
    setenv("KXLIB_COM2", "", 1);  // empty counts as unset
    const std::string systemDefault = KxDefaultPortPath(4);
    const struct {
        uint32_t port;
        const char* path;
        KxPortSource source;
    } cases[] = {
        {1, "/dev/variable1", KxPortSource::Variable},
        {2, "/dev/user2", KxPortSource::UserFile},
        {3, "/dev/system3", KxPortSource::SystemFile},
        {4, systemDefault.c_str(), KxPortSource::Default},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        const KxPortMapping mapping = KxLookupPort(c.port, files);
        EXPECT_EQ(mapping.path, c.path);
        EXPECT_EQ(mapping.source, c.source);
    }
}

TEST_F(PortMap, PublicFunctionReportsPathAndSource) {
    ScopedVariable home(testsys::kUserFolderVariable, dir.Path("home").c_str());
    const std::string userFile = std::string("home/") + testsys::kUserPortsFileBelow;
    std::filesystem::create_directories(std::filesystem::path(dir.Path(userFile)).parent_path());
    dir.Write(userFile, "COM2=/dev/serial/by-id/usb-box\n");
    setenv("KXLIB_COM1", "/dev/pts/77", 1);

    char path[64];
    uint32_t source = 99;
    ASSERT_EQ(GetKxComPortPath(1, path, sizeof path, &source), 0u);
    EXPECT_STREQ(path, "/dev/pts/77");
    EXPECT_EQ(source, KX_COM_PATH_VARIABLE);
    ASSERT_EQ(GetKxComPortPath(2, path, sizeof path, &source), 0u);
    EXPECT_STREQ(path, "/dev/serial/by-id/usb-box");
    EXPECT_EQ(source, KX_COM_PATH_USER_FILE);
    ASSERT_EQ(GetKxComPortPath(2, path, sizeof path, nullptr), 0u) << "the source may be left out";

    // The open uses the same lookup: a path from the file that leads nowhere.
    uint32_t error = 0;
    const uint32_t init = InitKxLib();
    ASSERT_TRUE(init == 0 || init == KXLIB_ERR_USB_NOT_SUPPORTET_FROM_OS) << std::hex << init;
    EXPECT_EQ(OpenKxCommDevice(2, KX_TAVO_IF_COM, 5, &error), nullptr);
    EXPECT_EQ(error, KXLIB_ERR_PORT_NOT_FOUND);
    EXPECT_EQ(CloseKxLib(), 0u);

    EXPECT_EQ(GetKxComPortPath(0, path, sizeof path, &source), KXLIB_ERR_PORT_NUMBER);
    EXPECT_EQ(GetKxComPortPath(5, path, sizeof path, &source), KXLIB_ERR_PORT_NUMBER);
    EXPECT_EQ(GetKxComPortPath(1, nullptr, 64, &source), KXLIB_ERR_INVALID_PARAM);
    // "/dev/pts/77" is 11 bytes and its zero: 11 do not hold it, 12 do.
    EXPECT_EQ(GetKxComPortPath(1, path, 11, &source), KXLIB_ERR_IF_BUFFER_TOO_SMALL);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(GetKxComPortPath(1, path, 12, &source), 0u);
    EXPECT_EQ(GetKxComPortPath(1, path, 0, &source), KXLIB_ERR_IF_BUFFER_TOO_SMALL);
}

}  // namespace
