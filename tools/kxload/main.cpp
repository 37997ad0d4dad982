// kxload: the loader from a shell.  Finds the command, parses its options by
// its row, answers --help, and runs it with a Report that prints its result.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "kxlib/KxLib.h"
#include "tools/kxload/Commands.h"
#include "tools/kxload/IgnoredFiles.h"
#include "tools/kxload/output/Help.h"
#include "tools/kxload/output/Report.h"
#include "tools/kxload/output/Text.h"
#include "tools/kxload/platform/Console.h"

namespace {

using namespace kxload;

bool IsHelp(std::string_view arg) { return arg == "--help" || arg == "-h" || arg == "help"; }

// --json anywhere among the arguments, for a refusal before they are parsed.
bool AsksForJson(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--json") return true;
    }
    return false;
}

int Finish(Report& report, int status) {
    WarnOfIgnoredFiles(report);
    report.Finish(status);
    if (report.StoppedBy() != StopRequest::None) EndAsStopped(report.StoppedBy());
    return status;
}

int RunCommand(const Command& command, int argc, char** argv) {
    std::string problem;
    const std::optional<Options> options = ParseOptions(argc, argv, command.options, command.arguments, problem);
    if (options && options->help) {
        std::fputs(CommandHelp(command).c_str(), stdout);
        return kSuccessStatus;
    }
    Report report(&command, options ? options->json : (command.options & kJsonOption) != 0 && AsksForJson(argc, argv));
    return Finish(report, options ? command.run(*options, report) : report.UsageFailure(problem));
}

// "kxload help" and "kxload help COMMAND".
int Help(int argc, char** argv) {
    if (argc < 1) {
        std::fputs(GeneralHelp().c_str(), stdout);
        return kSuccessStatus;
    }
    const Command* command = FindCommand(argv[0]);
    if (command == nullptr) {
        Report report(nullptr, false);
        return report.UsageFailure("unknown command '" + Shown(argv[0]) + "'");
    }
    std::fputs(CommandHelp(*command).c_str(), stdout);
    return kSuccessStatus;
}

// The library's version comes from the library that was loaded, so a program
// run against another build of it says so.
int PrintVersion() {
    const uint32_t library = GetKxLibVersion();
    std::printf("kxload %s (KxLib %u.%02u)\n", KXLOADER_VERSION, library >> 8 & 0xFFu, library & 0xFFu);
    return kSuccessStatus;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareConsole(argc, argv);
    CatchStopRequests();
    if (argc < 2) {
        std::fputs(GeneralUsage().c_str(), stderr);
        return kUsageStatus;
    }
    if (IsHelp(argv[1])) return Help(argc - 2, argv + 2);
    if (std::string_view(argv[1]) == "--version") return PrintVersion();
    if (const Command* command = FindCommand(argv[1])) return RunCommand(*command, argc - 2, argv + 2);
    Report report(nullptr, AsksForJson(argc, argv));
    return Finish(report, report.UsageFailure("unknown command '" + Shown(argv[1]) + "'"));
}
