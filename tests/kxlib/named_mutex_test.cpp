// Named mutexes: exclusive within the process and against another process,
// freed when the holder dies, and safe whatever characters a name holds.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FrameTestSupport.h"

namespace {

using namespace frame_test;

// Environment variable that both carries the mutex name to a helper process and tells the
// re-executed program that it is that helper.
constexpr const char* kHoldVariable = "KX_TEST_HOLD_MUTEX";

// Started again as a helper process with KX_TEST_HOLD_MUTEX set, this
// program takes that mutex, says "held" on stdout and keeps it until its
// stdin closes or it is killed.
[[maybe_unused]] const bool kIsHelper = [] {
    // This initializer runs during static initialization, before any test starts. A normal test
    // run has no such variable and goes on to the tests. A helper never reaches them, because
    // every path below ends in _exit.
    const char* name = std::getenv(kHoldVariable);
    if (name == nullptr) return false;
    uint32_t error = 0;
    KxNamedMutex* mutex = KxNamedMutexCreate(name, &error);
    const std::string answer = mutex != nullptr ? "held\n" : "error " + std::to_string(error) + "\n";
    // The "held" or "error N" line is what StartHelper reads back. A failed write ends the helper
    // with status 2 instead.
    if (write(STDOUT_FILENO, answer.data(), answer.size()) < 0) _exit(2);
    char c;
    // The loop blocks until the parent closes its end of the stdin pipe or kills the process. The
    // mutex stays taken for that whole time.
    while (read(STDIN_FILENO, &c, 1) > 0) {
    }
    // _exit leaves without closing the mutex. Whatever frees it afterwards is the process ending.
    _exit(0);
}();

struct Helper {
    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
};

// Starts this test program as a helper holding `name`; returns its first line.
Helper StartHelper(const std::string& name, std::string& line) {
    int in[2];
    int out[2];
    // O_CLOEXEC keeps the parent's pipe ends out of the helper. If the helper kept the write end
    // of its own stdin pipe, its read loop would never see end of file. Only the duplicates made
    // by dup2 survive exec, because dup2 does not copy the flag.
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    Helper helper;
    helper.pid = fork();
    if (helper.pid == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        setenv(kHoldVariable, name.c_str(), 1);
        // The child re-runs this same test binary, so the kIsHelper initializer takes over.
        execl("/proc/self/exe", "kxlib_tests_helper", static_cast<char*>(nullptr));
        // If exec fails, the child ends with nothing written. The parent's read then hits end of
        // file and `line` stays empty, so the caller's check fails instead of hanging.
        _exit(127);
    }
    // The parent must close its copies of the child's ends. Otherwise a helper that dies before
    // writing a newline would leave the read below waiting forever.
    close(in[0]);
    close(out[1]);
    helper.toChild = in[1];
    helper.fromChild = out[0];
    char c;
    while (read(helper.fromChild, &c, 1) == 1 && c != '\n') line += c;
    return helper;
}

void Kill(Helper& helper) {
    // SIGKILL gives the helper no chance to release the mutex. waitpid then makes sure the process
    // is gone before the caller tries to take the name again.
    kill(helper.pid, SIGKILL);
    int status = 0;
    waitpid(helper.pid, &status, 0);
    close(helper.toChild);
    close(helper.fromChild);
}

KxNamedMutex* Create(const std::string& name, uint32_t& error) { return KxNamedMutexCreate(name.c_str(), &error); }

TEST(NamedMutex, ExclusiveWithinTheProcessUntilClosed) {
    const std::string name = UniqueMutexName("within");
    uint32_t error = 0;
    KxNamedMutex* first = Create(name, error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(error, 0u);

    // A second create of a name already held fails even inside the same process.
    EXPECT_EQ(Create(name, error), nullptr);
    EXPECT_EQ(error, KX_SYSERR_ALREADY_EXISTS);

    KxNamedMutex* other = Create(name + "_other", error);
    ASSERT_NE(other, nullptr) << "another name is another mutex";

    EXPECT_EQ(KxNamedMutexRelease(first), 0u);
    // Only one release per hold is accepted. The second one is refused with KX_SYSERR_NOT_OWNER.
    EXPECT_EQ(KxNamedMutexRelease(first), uint32_t{KX_SYSERR_NOT_OWNER});
    EXPECT_EQ(KxNamedMutexClose(first), 0u);

    // After close the name is free again for a new create.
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
    EXPECT_EQ(line, "error " + std::to_string(KX_SYSERR_ALREADY_EXISTS));
    Kill(second);
    EXPECT_EQ(KxNamedMutexClose(mine), 0u);
}

// Names are turned into file names without losing their distinction and
// without reaching outside the runtime directory.
TEST(NamedMutex, AnyNameStaysInsideItsDirectory) {
    char dirTemplate[] = "/tmp/kxmutex-test-XXXXXX";
    // XDG_RUNTIME_DIR is pointed at dir/run. A name that escaped by "../" would then land in dir
    // itself, which the checks at the end look for.
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    const std::string nested = dir + "/run";
    ASSERT_EQ(mkdir(nested.c_str(), 0700), 0);
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedValue = saved != nullptr ? saved : "";
    setenv("XDG_RUNTIME_DIR", nested.c_str(), 1);

    // All eight names must be accepted and must give eight different files.
    const char* names[] = {"../escape", "a/b", "a%2Fb", "a_b", ".", "..", "x y\xB4\n", "KX_TAVO_IF_USB_0000AB12"};
    std::vector<KxNamedMutex*> held;
    for (const char* name : names) {
        uint32_t error = 0;
        KxNamedMutex* mutex = KxNamedMutexCreate(name, &error);
        EXPECT_NE(mutex, nullptr) << name << ": " << error;
        held.push_back(mutex);
    }
    // One file per name, all inside the directory; nothing beside it.
    int files = 0;
    DIR* listing = opendir(nested.c_str());
    while (dirent* entry = readdir(listing))
        if (entry->d_name[0] != '.') ++files;
    closedir(listing);
    EXPECT_EQ(files, static_cast<int>(std::size(names)));
    EXPECT_NE(access((dir + "/escape").c_str(), F_OK), 0);
    EXPECT_NE(access((dir + "/kxlib-mutex-escape.lock").c_str(), F_OK), 0);

    for (KxNamedMutex* mutex : held) {
        if (mutex != nullptr) {
            EXPECT_EQ(KxNamedMutexClose(mutex), 0u);
        }
    }
    listing = opendir(nested.c_str());
    files = 0;
    while (dirent* entry = readdir(listing))
        if (entry->d_name[0] != '.') ++files;
    closedir(listing);
    EXPECT_EQ(files, 0) << "a closed mutex leaves no file behind";

    // The previous value is put back, or the variable removed again, so later tests see the
    // environment they started with.
    if (saved != nullptr) {
        setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
    // rmdir only removes empty directories, so a stray file would leave them behind.
    rmdir(nested.c_str());
    rmdir(dir.c_str());
}

TEST(NamedMutex, WithoutRuntimeDirectoryUsesAPrivateOne) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedValue = saved != nullptr ? saved : "";
    unsetenv("XDG_RUNTIME_DIR");
    uint32_t error = 0;
    KxNamedMutex* mutex = Create(UniqueMutexName("fallback"), error);
    ASSERT_NE(mutex, nullptr) << error;
    struct stat info{};
    // With the variable unset, the library has to create /tmp/kxlib-<effective uid>. It must be a
    // directory of mode 0700 owned by that user.
    ASSERT_EQ(stat(("/tmp/kxlib-" + std::to_string(geteuid())).c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, geteuid());
    EXPECT_EQ(KxNamedMutexClose(mutex), 0u);
    if (saved != nullptr) setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
}

TEST(NamedMutex, RefusesEmptyNames) {
    uint32_t error = 0;
    // A null name and an empty name are refused the same way.
    EXPECT_EQ(KxNamedMutexCreate(nullptr, &error), nullptr);
    EXPECT_EQ(error, uint32_t{KX_SYSERR_INVALID_PARAMETER});
    EXPECT_EQ(KxNamedMutexCreate("", &error), nullptr);
    EXPECT_EQ(error, uint32_t{KX_SYSERR_INVALID_PARAMETER});
}

}  // namespace
