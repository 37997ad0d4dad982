// The help kxload prints, built from the command rows and the option table so
// that it always names what the parser takes.
//
// A command's help (kxload NAME --help) has this form, every section header
// at the start of a line and every entry indented by two blanks:
//
//   usage: kxload NAME ARGUMENTS OPTIONS
//
//   description, one or more lines
//
//   arguments:            (only for commands with plain arguments)
//     FILE      text
//   options:
//     -d, --device DEV    text
//     -h, --help          show this help and exit
//   examples:
//     kxload NAME ...
#pragma once

#include <string>

#include "tools/kxload/Commands.h"

namespace kxload {

// "kxload download FILE -d DEV [--name TEXT] ...".
std::string UsageLine(const Command& command);
std::string CommandHelp(const Command& command);
// The usage lines of every command (for a call without a command).
std::string GeneralUsage();
// kxload --help: the usage lines, the commands, DEV, the exit statuses.
std::string GeneralHelp();

}  // namespace kxload
