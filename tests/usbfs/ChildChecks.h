// Checks that a usbfs test runs in a second process of this program, as
// another user: steps of their tests, not tests of their own, so a run never
// lists them as skipped.  Started as `usbfs_tests --child NAME ARGUMENTS...`.
#pragma once

#include <string>
#include <vector>

// argv[0] is the check's name; the result is the process's exit status.
int RunChildCheck(int argc, char** argv);

// The command line that runs a check (its name and arguments) as uid 65534;
// the test must run as root.
std::vector<std::string> ChildCheckAsOtherUser(const std::vector<std::string>& check);
