/*
 * Collects every kxload command in one table, which AllCommands hands out in this order and
 * FindCommand searches by name.
 */
#include "tools/kxload/Commands.h"

namespace kxload {

namespace {

const Command* const kCommands[] = {
    &kPortsCommand, &kListCommand, &kInfoCommand,  &kDownloadCommand, &kStationCommand, &kStartCommand,
    &kStopCommand,  &kReadCommand, &kWriteCommand, &kCheckCommand,    &kUdevRuleCommand,
};

}  // namespace

std::span<const Command* const> AllCommands() { return kCommands; }

// A linear search on the exact name; an unknown or misspelled name gives nullptr.
const Command* FindCommand(std::string_view name) {
    for (const Command* command : kCommands) {
        if (name == command->name) return command;
    }
    return nullptr;
}

}  // namespace kxload
