// kxload: dispatches to its sub-commands.
#include <cstdio>
#include <cstring>

#include "tools/kxload/Commands.h"

namespace {

const kxload::SubCommand kSubCommands[] = {
    {"check", "FILE [--layout F1S,F1E,F2S,F2E,RS,RE] [--json]", kxload::RunCheck},
};

void PrintUsage(const kxload::SubCommand& command) {
    std::fprintf(stderr, "  kxload %s %s\n", command.name, command.usage);
}

int Usage() {
    std::fputs("usage:\n", stderr);
    for (const auto& command : kSubCommands) PrintUsage(command);
    return kxload::kUsageStatus;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    for (const auto& command : kSubCommands) {
        if (std::strcmp(argv[1], command.name) != 0) continue;
        int status = command.run(argc - 2, argv + 2);
        if (status != kxload::kWrongArguments) return status;
        std::fputs("usage:\n", stderr);
        PrintUsage(command);
        return kxload::kUsageStatus;
    }
    std::fprintf(stderr, "kxload: unknown command '%s'\n", argv[1]);
    return Usage();
}
