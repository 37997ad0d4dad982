// The ports file as someone could leave it: a link to a device, a FIFO, a
// directory, a huge or an unreadable file.  kxload goes on as without the
// file, promptly, and warns.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "kxlib/KxLib.h"

#include "tests/kxload/KxloadRun.h"

namespace {

using kxloadtest::KxloadTest;
using kxloadtest::Outcome;

constexpr const char* kAsUser65534[] = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};

class KxloadConfigFiles : public KxloadTest {
protected:
    KxloadConfigFiles() {
        env["KXLIB_COM2"] = "";  // empty counts as unset: COM2 comes from the files
        std::filesystem::create_directories(dir.Path("home/.config/kxlib"));
        ports = dir.Path("home/.config/kxlib/ports");
    }

    // A file of exactly `size` bytes whose first line names COM2.
    void WritePortsFile(size_t size) {
        std::string text = "COM2=/dev/ttyKX7\n";
        text.resize(size, '#');
        dir.Write("home/.config/kxlib/ports", text);
    }

    std::string ports;
};

TEST_F(KxloadConfigFiles, PortsFileThatBreaksTheRulesIsIgnoredWithAWarning) {
    const bool root = ::geteuid() == 0;
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
        const char* why;
        bool asOtherUser;
    } cases[] = {
        {"link to /dev/zero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "not a regular file", false},
        {"FIFO without a writer", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file", false},
        {"directory", [](const std::string& p) { std::filesystem::create_directory(p); }, "not a regular file",
         false},
        {"one byte too large", [this](const std::string&) { WritePortsFile(KX_CONFIG_FILE_LIMIT + 1); },
         "larger than 65536 bytes", false},
        // Root reads every file: the unreadable one is tried as another user.
        {"unreadable", [this](const std::string& p) { WritePortsFile(100), ::chmod(p.c_str(), 0); },
         "Permission denied", root},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(ports);
        c.make(ports);
        wrapper.clear();
        if (c.asOtherUser) {
            wrapper.assign(std::begin(kAsUser65534), std::end(kAsUser65534));
            for (const char* path : {"", "home", "home/.config", "home/.config/kxlib"})
                ::chmod(dir.Path(path).c_str(), 0755);
        }
        Outcome run = Run({"ports"});
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("COM2  /dev/ttyS1 "), std::string::npos) << run.out;
        EXPECT_EQ(run.err, "kxload: " + ports + " ignored: " + c.why + "\n");
    }
}

// Up to the limit the file counts, and nothing is said.
TEST_F(KxloadConfigFiles, PortsFileOfTheLargestSizeIsRead) {
    WritePortsFile(KX_CONFIG_FILE_LIMIT);
    Outcome run = Run({"ports", "--json"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("{\"device\": \"COM2\", \"path\": \"/dev/ttyKX7\", \"source\": 2"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.err, "");
}

// The file is read for every port the listing probes, and named once.
TEST_F(KxloadConfigFiles, ListWarnsOnceAndStillListsTheBoxes) {
    std::filesystem::create_symlink("/dev/zero", ports);
    Outcome run = Run({"list"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("usb:0"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "kxload: " + ports + " ignored: not a regular file\n");
}

}  // namespace
