// Reconnecting as a user who is not root: the exclusive-use flag of a closed
// port must not lock that user out of the next open.  Root ignores the flag,
// so the cycle runs in a helper program under uid/gid 65534 whenever the test
// itself runs as root (as CI does).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/RunShell.h"
#include "tests/TempDir.h"

namespace {

TEST(SerialReopen, UnprivilegedUserOpensThePortAgainAfterClosingIt) {
    // The build tree may be closed to other users: run a copy from a folder
    // that uid 65534 can enter.
    TempDir dir;
    const std::string helper = dir.Path("serial_reopen_helper");
    std::filesystem::copy_file(KX_SERIAL_REOPEN_HELPER, helper);
    ASSERT_EQ(::chmod(dir.Path("").c_str(), 0755), 0);
    ASSERT_EQ(::chmod(helper.c_str(), 0755), 0);

    const bool root = ::geteuid() == 0;
    const std::string command =
        (root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "") + helper + " 2>&1";
    const ShellOutcome outcome = RunShell(command);
    ASSERT_TRUE(outcome.Succeeded())
        << command << " ended with status " << outcome.status << ":\n" << outcome.output;
    const std::string user = "uid " + std::to_string(root ? 65534 : ::getuid()) + "\n";
    EXPECT_EQ(outcome.output, user + "00000000\n00000000\n") << "the user, then the results of open, close all, open";
}

}  // namespace
