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

// Exit statuses of every command.
constexpr int kSuccessStatus = 0;
constexpr int kFailedStatus = 1;       // the box refused, or a command failed
constexpr int kUsageStatus = 2;        // bad arguments or an unreadable file
constexpr int kNoDeviceStatus = 3;     // no such device, or it is in use
constexpr int kInterruptedStatus = 130;

int RunCheck(int argc, char** argv);
int RunPorts(int argc, char** argv);
int RunList(int argc, char** argv);
int RunInfo(int argc, char** argv);
int RunDownload(int argc, char** argv);
int RunStart(int argc, char** argv);
int RunStop(int argc, char** argv);
int RunRead(int argc, char** argv);
int RunWrite(int argc, char** argv);

}  // namespace kxload
