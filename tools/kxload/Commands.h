// The sub-commands of kxload.  Each gets the arguments after its name and
// returns the process exit status.
#pragma once

namespace kxload {

struct SubCommand {
    const char* name;
    const char* usage;  // arguments, shown after "kxload <name> "
    int (*run)(int argc, char** argv);
};

// Returned by a sub-command called with wrong arguments: kxload shows the
// sub-command's usage and exits with kUsageStatus.
constexpr int kWrongArguments = -1;
constexpr int kUsageStatus = 2;

int RunCheck(int argc, char** argv);

}  // namespace kxload
