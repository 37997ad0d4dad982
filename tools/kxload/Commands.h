// The commands of kxload.  Each is one row: its name, what it takes, its
// help, and the function that does it.  main parses the options by the row,
// answers --help, refuses bad arguments, and hands the rest to `run` with the
// Report through which the command tells its result.
#pragma once

#include <span>
#include <string_view>

#include "tools/kxload/Options.h"

namespace kxload {

class Report;

// Exit statuses of every command.
constexpr int kSuccessStatus = 0;
constexpr int kFailedStatus = 1;    // the box refused, or a command failed
constexpr int kUsageStatus = 2;     // bad arguments or an unreadable file
constexpr int kNoDeviceStatus = 3;  // no such device, nothing answering (any more), or it is in use
// A stop by signal exits as a shell reports it: 130 (Ctrl-C), 129, 143.

struct Command {
    const char* name;
    unsigned options;  // OptionFlag bits
    std::span<const Argument> arguments;
    const char* summary;      // one line for "kxload --help"
    const char* description;  // the paragraph of "kxload NAME --help", lines of at most 76 characters
    const char* examples;     // command lines, one a line
    int (*run)(const Options& options, Report& report);
};

// In the order "kxload --help" lists them.
std::span<const Command* const> AllCommands();
const Command* FindCommand(std::string_view name);

extern const Command kPortsCommand;
extern const Command kListCommand;
extern const Command kInfoCommand;
extern const Command kDownloadCommand;
extern const Command kStationCommand;
extern const Command kStartCommand;
extern const Command kStopCommand;
extern const Command kReadCommand;
extern const Command kWriteCommand;
extern const Command kCheckCommand;
extern const Command kUdevRuleCommand;

}  // namespace kxload
