// Named mutexes: exclusive within the process and against every other
// process on the machine, whatever its user and environment, freed when the
// holder dies, and a mutex of its own for every name.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kxlib/FrameTestSupport.h"
#include "TempDir.h"

namespace {

using namespace frame_test;

constexpr const char* kHoldVariable = "KX_TEST_HOLD_MUTEX";

// Started again as a helper process with KX_TEST_HOLD_MUTEX set, this
// program takes that mutex, says "held" on stdout and keeps it until its
// stdin closes or it is killed.
[[maybe_unused]] const bool kIsHelper = [] {
    const char* name = std::getenv(kHoldVariable);
    if (name == nullptr) return false;
    uint32_t error = 0;
    KxNamedMutex* mutex = KxNamedMutexCreate(name, &error);
    const std::string answer = mutex != nullptr ? "held\n" : "error " + std::to_string(error) + "\n";
    if (write(STDOUT_FILENO, answer.data(), answer.size()) < 0) _exit(2);
    char c;
    while (read(STDIN_FILENO, &c, 1) > 0) {
    }
    _exit(0);
}();

struct Helper {
    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
};

// How a helper is started: the command before the program, and variables
// set in its environment.
struct Start {
    const char* what;
    std::vector<std::string> prefix;
    std::vector<std::string> environment;
};

// Starts `program` (this test program or a copy of it) as a helper holding
// `name`; returns its first line.
Helper StartHelper(const std::string& name, std::string& line, const Start& how = {},
                   const std::string& program = "/proc/self/exe") {
    int in[2];
    int out[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    Helper helper;
    helper.pid = fork();
    if (helper.pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        setenv(kHoldVariable, name.c_str(), 1);
        for (const std::string& variable : how.environment) putenv(const_cast<char*>(variable.c_str()));
        std::vector<char*> argv;
        for (const std::string& word : how.prefix) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(const_cast<char*>(program.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    helper.toChild = in[1];
    helper.fromChild = out[0];
    char c;
    while (read(helper.fromChild, &c, 1) == 1 && c != '\n') line += c;
    return helper;
}

void Kill(Helper& helper) {
    kill(helper.pid, SIGKILL);
    int status = 0;
    waitpid(helper.pid, &status, 0);
    close(helper.toChild);
    close(helper.fromChild);
}

KxNamedMutex* Create(const std::string& name, uint32_t& error) { return KxNamedMutexCreate(name.c_str(), &error); }

const std::string kRefused = "error " + std::to_string(KX_SYSERR_ALREADY_EXISTS);

TEST(NamedMutex, ExclusiveWithinTheProcessUntilClosed) {
    const std::string name = UniqueMutexName("within");
    uint32_t error = 0;
    KxNamedMutex* first = Create(name, error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(error, 0u);

    EXPECT_EQ(Create(name, error), nullptr);
    EXPECT_EQ(error, KX_SYSERR_ALREADY_EXISTS);

    KxNamedMutex* other = Create(name + "_other", error);
    ASSERT_NE(other, nullptr) << "another name is another mutex";

    EXPECT_EQ(KxNamedMutexRelease(first), 0u);
    EXPECT_EQ(KxNamedMutexRelease(first), uint32_t{KX_SYSERR_NOT_OWNER});
    EXPECT_EQ(KxNamedMutexClose(first), 0u);

    KxNamedMutex* again = Create(name, error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_EQ(KxNamedMutexClose(again), 0u);
    EXPECT_EQ(KxNamedMutexClose(other), 0u);
}

TEST(NamedMutex, ExcludesAnotherProcessAndIsFreedWhenItDies) {
    const std::string name = UniqueMutexName("process");
    std::string line;
    Helper helper = StartHelper(name, line);
    ASSERT_EQ(line, "held");

    uint32_t error = 0;
    EXPECT_EQ(Create(name, error), nullptr);
    EXPECT_EQ(error, KX_SYSERR_ALREADY_EXISTS);

    Kill(helper);  // dies without releasing anything
    KxNamedMutex* mine = Create(name, error);
    ASSERT_NE(mine, nullptr) << error;

    // Now this process holds it and the helper is the one refused.
    line.clear();
    Helper second = StartHelper(name, line);
    EXPECT_EQ(line, kRefused);
    Kill(second);
    EXPECT_EQ(KxNamedMutexClose(mine), 0u);
}

// A desktop session and an ssh login of one user, or two users, hold one
// mutex per name between them: neither the environment nor the user makes
// a name of their own.
TEST(NamedMutex, OneMutexWhateverTheUserAndEnvironment) {
    // The build tree may be closed to other users: they run a copy of this
    // program from a folder that uid 65534 can enter.
    TempDir dir;
    const std::string copy = dir.Path("kxlib_tests");
    std::filesystem::copy_file("/proc/self/exe", copy);
    ASSERT_EQ(chmod(dir.Path("").c_str(), 0755), 0);
    ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
    const std::string otherRuntime = dir.Path("run");
    ASSERT_EQ(mkdir(otherRuntime.c_str(), 0700), 0);

    std::vector<Start> starts = {
        {"another runtime directory and home", {}, {"XDG_RUNTIME_DIR=" + otherRuntime, "HOME=" + dir.Path("")}},
        {"no runtime directory, another home", {"env", "-u", "XDG_RUNTIME_DIR"}, {"HOME=/nonexistent"}},
    };
    if (geteuid() == 0) {
        starts.push_back({"user 65534", {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}, {}});
    }
    for (const Start& how : starts) {
        SCOPED_TRACE(how.what);
        const std::string name = UniqueMutexName("everywhere");
        uint32_t error = 0;

        KxNamedMutex* mine = Create(name, error);
        ASSERT_NE(mine, nullptr) << error;
        std::string line;
        Helper refused = StartHelper(name, line, how, copy);
        EXPECT_EQ(line, kRefused);
        Kill(refused);
        EXPECT_EQ(KxNamedMutexClose(mine), 0u);

        line.clear();
        Helper holder = StartHelper(name, line, how, copy);
        ASSERT_EQ(line, "held");
        EXPECT_EQ(Create(name, error), nullptr);
        EXPECT_EQ(error, KX_SYSERR_ALREADY_EXISTS);
        Kill(holder);
        mine = Create(name, error);
        ASSERT_NE(mine, nullptr) << "freed when its holder died: " << error;
        EXPECT_EQ(KxNamedMutexClose(mine), 0u);
    }
}

// Names are taken as they are: distinct names are distinct mutexes.
TEST(NamedMutex, EveryNameIsAMutexOfItsOwn) {
    const std::string stem = UniqueMutexName("names");
    const std::vector<std::string> names = {stem + "/../escape", stem + "a/b", stem + "a%2Fb", stem + "a_b",
                                            stem + ".",          stem + "..",  stem + "x y\xB4\n"};
    std::vector<KxNamedMutex*> held;
    for (const std::string& name : names) {
        uint32_t error = 0;
        held.push_back(Create(name, error));
        EXPECT_NE(held.back(), nullptr) << name << ": " << error;
    }
    for (const std::string& name : names) {
        uint32_t error = 0;
        EXPECT_EQ(Create(name, error), nullptr) << name;
        EXPECT_EQ(error, KX_SYSERR_ALREADY_EXISTS) << name;
    }
    for (KxNamedMutex* mutex : held) {
        if (mutex != nullptr) {
            EXPECT_EQ(KxNamedMutexClose(mutex), 0u);
        }
    }
}

TEST(NamedMutex, AScopeKeepsItsNamesApart) {
    const std::string name = UniqueMutexName("scoped");
    uint32_t error = 0;
    KxNamedMutex* everybody = Create(name, error);
    ASSERT_NE(everybody, nullptr) << error;
    KxNamedMutexSetScope("test-scope/");
    KxNamedMutex* scoped = Create(name, error);
    KxNamedMutexSetScope("");
    ASSERT_NE(scoped, nullptr) << error;
    EXPECT_EQ(Create(name, error), nullptr);
    EXPECT_EQ(KxNamedMutexClose(scoped), 0u);
    EXPECT_EQ(KxNamedMutexClose(everybody), 0u);
}

TEST(NamedMutex, RefusesEmptyAndOverlongNames) {
    uint32_t error = 0;
    EXPECT_EQ(KxNamedMutexCreate(nullptr, &error), nullptr);
    EXPECT_EQ(error, uint32_t{KX_SYSERR_INVALID_PARAMETER});
    EXPECT_EQ(KxNamedMutexCreate("", &error), nullptr);
    EXPECT_EQ(error, uint32_t{KX_SYSERR_INVALID_PARAMETER});
    EXPECT_EQ(Create(std::string(200, 'n'), error), nullptr);
    EXPECT_EQ(error, uint32_t{KX_SYSERR_INVALID_PARAMETER});
    // The longest device names fit with room to spare.
    KxNamedMutex* device = Create(UniqueMutexName("KX_TAVO_RF_DATA_LINK_FFFFFFFF"), error);
    ASSERT_NE(device, nullptr) << error;
    EXPECT_EQ(KxNamedMutexClose(device), 0u);
}

}  // namespace
