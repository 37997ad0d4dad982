// kxload: the loader from a shell; dispatches to its sub-commands.
#include <cstdio>
#include <cstring>

#include "tools/kxload/Commands.h"
#include "tools/kxload/platform/Console.h"
#include "tools/kxload/platform/Ports.h"

namespace {

const kxload::SubCommand kSubCommands[] = {
    {"ports", "[--json]", kxload::RunPorts},
    {"list", "[--json]", kxload::RunList},
    {"info", "-d DEV [--json]", kxload::RunInfo},
    {"download",
     "FILE -d DEV [--name TEXT] [--autostart] [--block flash1|flash2|ram] [--verify] [--json] [--quiet]",
     kxload::RunDownload},
    {"start", "-d DEV flash1|flash2|ram [--json]", kxload::RunStart},
    {"stop", "-d DEV [--json]", kxload::RunStop},
    {"read", "-d DEV ADDR [--json]", kxload::RunRead},
    {"write", "-d DEV ADDR BYTE [--json]", kxload::RunWrite},
    {"check", "FILE [--layout F1S,F1E,F2S,F2E,RS,RE] [--json]", kxload::RunCheck},
};

// The help: the lines of "ports" tell where this system looks (Ports.h).
constexpr const char* kHelpStart = R"(
  ports     which device path COM1..COM4 use and why )";
constexpr const char* kHelp = R"(
  list      the boxes on COM1..COM4 and the USB devices, radio ones included
  info      type, name, serial number, firmware, memory layout, the three
            program names and which program runs
  download  reads FILE as the loader does, fits it to the box's layout
            (--block only checks the fit), and downloads it; --autostart
            starts a Flash 1 program at the box's next power-on; --verify
            reads the block back and compares it, padding included
  start     starts a stored program; stop stops the running one
  read      64 bytes from ADDR (hexadecimal) as a hex dump
  write     one BYTE (hexadecimal) at ADDR (hexadecimal)
  check     reads FILE and tells its range, size and fit, without a box

DEV is COM1..COM4, usb:N (N as "kxload list" shows it) or usb:SERIAL (the
serial number "kxload list" shows; a box reached by radio answers to its own).
--json prints one JSON object on standard output; --quiet shows no progress
and no summary (failures still go to standard error).
Texts of the library are shown as it gives them, German and English.

How long a download takes: on a serial line at 38400 baud about 3.5 kB/s
(a 64 kB program in about 20 s), and --verify as long again; on USB some
tens of kB/s, and over radio about 3 kB/s with --verify at about 0.6 kB/s.
Ctrl-C stops a download after the current block; the block then holds no
valid program.

Exit status:
  0    success
  1    the box refused or a command failed (the library's code name and text
       on standard error), or --verify found a difference
  2    bad arguments, or a file that cannot be read
  3    no such device, nothing answering, or the device is in use
  130  interrupted by Ctrl-C
)";

void PrintUsage(FILE* out, const kxload::SubCommand& command) {
    std::fprintf(out, "  kxload %s %s\n", command.name, command.usage);
}

int Usage(FILE* out, int status) {
    std::fputs("usage:\n", out);
    for (const auto& command : kSubCommands) PrintUsage(out, command);
    if (status == kxload::kSuccessStatus) {
        std::fputs(kHelpStart, out);
        std::fputs(kxload::PortsHelp(), out);
        std::fputs(kHelp, out);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    kxload::PrepareConsole(argc, argv);
    if (argc < 2) return Usage(stderr, kxload::kUsageStatus);
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "help") == 0) {
        return Usage(stdout, kxload::kSuccessStatus);
    }
    for (const auto& command : kSubCommands) {
        if (std::strcmp(argv[1], command.name) != 0) continue;
        int status = command.run(argc - 2, argv + 2);
        if (status != kxload::kWrongArguments) return status;
        std::fputs("usage:\n", stderr);
        PrintUsage(stderr, command);
        return kxload::kUsageStatus;
    }
    std::fprintf(stderr, "kxload: unknown command '%s'\n", argv[1]);
    return Usage(stderr, kxload::kUsageStatus);
}
