// The library's configuration files read with care: only regular files of at
// most KX_CONFIG_FILE_LIMIT bytes; any other is taken as missing and noted
// for TakeKxIgnoredFile.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kxlib/KxLib.h"
#include "kxlib/platform/KxPortMap.h"
#include "kxlib/platform/posix/usb/KxUsbIds.h"
#include "tests/TempDir.h"

namespace {

struct Note {
    uint32_t reason;
    std::string path;
    uint32_t systemError;
    bool operator==(const Note&) const = default;
};

std::vector<Note> TakeNotes() {
    std::vector<Note> notes;
    char path[4096];
    uint32_t error = 99;
    while (const uint32_t reason = TakeKxIgnoredFile(path, sizeof path, &error)) notes.push_back({reason, path, error});
    return notes;
}

class ConfigFiles : public ::testing::Test {
protected:
    void SetUp() override { TakeNotes(); }  // what other tests left
    TempDir dir;
};

// Formerly: a link to /dev/zero ended in std::bad_alloc thrown through the C
// API, a FIFO hung the listing, /dev/urandom never ended.
TEST_F(ConfigFiles, UsbIdsFileThatBreaksTheRulesAddsNoIds) {
    const std::string ids = "4b58:0001\n";
    const struct {
        const char* name;
        std::function<void(const std::string&)> make;
        std::vector<KxUsbId> added;
        uint32_t reason;  // 0: not noted
    } cases[] = {
        {"regular file", [&](const std::string& p) { dir.Write("usb-ids", ids); (void)p; }, {{0x4B58, 1}}, 0},
        {"missing", [](const std::string&) {}, {}, 0},
        {"link to /dev/zero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }, {},
         KX_IGNORED_NOT_REGULAR},
        {"link to /dev/urandom", [](const std::string& p) { std::filesystem::create_symlink("/dev/urandom", p); },
         {}, KX_IGNORED_NOT_REGULAR},
        {"FIFO without a writer", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, {},
         KX_IGNORED_NOT_REGULAR},
        {"of the largest size", [&](const std::string&) { dir.Write("usb-ids", ids + std::string(KX_CONFIG_FILE_LIMIT - ids.size(), '#')); },
         {{0x4B58, 1}}, 0},
        {"one byte larger", [&](const std::string&) { dir.Write("usb-ids", ids + std::string(KX_CONFIG_FILE_LIMIT - ids.size() + 1, '#')); },
         {}, KX_IGNORED_TOO_LARGE},
    };
    const std::string path = dir.Path("usb-ids");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path);
        c.make(path);
        std::vector<KxUsbId> expected = KxBuiltInUsbIds();
        expected.insert(expected.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(KxUsbIdTable(path.c_str()), expected);
        const std::vector<Note> noted = TakeNotes();
        if (c.reason == 0)
            EXPECT_TRUE(noted.empty());
        else
            EXPECT_EQ(noted, (std::vector<Note>{{c.reason, path, 0}}));
    }
}

TEST_F(ConfigFiles, NotesComeOldestFirstOnceEachUntilTaken) {
    const std::string fifo = dir.Path("fifo"), large = dir.Write("large", std::string(KX_CONFIG_FILE_LIMIT + 1, '#'));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (int round = 0; round < 3; ++round) {
        for (uint32_t port = 1; port <= 4; ++port) {
            EXPECT_EQ(KxPortFromFile(fifo, port), "");
            EXPECT_EQ(KxPortFromFile(large, port), "");
        }
    }
    EXPECT_EQ(TakeNotes(), (std::vector<Note>{{KX_IGNORED_NOT_REGULAR, fifo, 0}, {KX_IGNORED_TOO_LARGE, large, 0}}));
    EXPECT_EQ(TakeKxIgnoredFile(nullptr, 0, nullptr), 0u) << "none left";

    // Taken, a file is noted again the next time it is read.
    KxPortFromFile(fifo, 1);
    char cut[8] = "xxxxxxx";
    EXPECT_EQ(TakeKxIgnoredFile(cut, sizeof cut, nullptr), KX_IGNORED_NOT_REGULAR);
    EXPECT_EQ(std::string(cut), fifo.substr(0, 7)) << "cut to the buffer, zero-terminated";

    // The waiting notes are bounded; reading goes on all the same.
    for (int i = 0; i < 20; ++i) {
        const std::string other = dir.Path("fifo" + std::to_string(i));
        ASSERT_EQ(::mkfifo(other.c_str(), 0600), 0);
        KxPortFromFile(other, 1);
    }
    EXPECT_EQ(TakeNotes().size(), 8u);
}

}  // namespace
