// The options of kxload's commands, parsed by one table that also writes
// their help: each command says which it takes and which plain arguments it
// wants.  A refusal names what was wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kxload {

enum OptionFlag : unsigned {
    kDeviceOption = 1u << 0,     // -d DEV, --device DEV (required where taken)
    kJsonOption = 1u << 1,       // --json
    kQuietOption = 1u << 2,      // --quiet
    kNameOption = 1u << 3,       // --name TEXT
    kAutostartOption = 1u << 4,  // --autostart
    kBlockOption = 1u << 5,      // --block flash1|flash2|ram
    kVerifyOption = 1u << 6,     // --verify
    kLayoutOption = 1u << 7,     // --layout F1S,F1E,F2S,F2E,RS,RE
    kAllOption = 1u << 8,        // --all: every box that answers (with -d optional, repeatable)
    kOnlyOption = 1u << 9,       // --only com|usb|rf
    kLogOption = 1u << 10,       // --log FILE
};

struct Options {
    std::vector<std::string> arguments;  // the plain arguments, in order
    std::optional<std::string> device;   // the last -d
    std::vector<std::string> devices;    // every -d, in order
    std::optional<std::string> name;
    std::optional<std::string> block;
    std::optional<std::string> layout;
    std::optional<std::string> only;
    std::optional<std::string> log;
    bool json = false;
    bool quiet = false;
    bool autostart = false;
    bool verify = false;
    bool all = false;
    bool help = false;  // -h or --help anywhere: the command's help, nothing else
};

// A plain argument of a command, as its usage and help show it.
struct Argument {
    const char* name;  // "FILE", "ADDR", "flash1|flash2|ram"
    const char* help;
};

// The options, or in `problem` what was wrong: an option the command does not
// take (`allowed` holds OptionFlag bits), an option without its value, a
// missing or extra argument, a missing -d.  Options take their value as the
// next argument or after "=".
std::optional<Options> ParseOptions(int argc, char** argv, unsigned allowed, std::span<const Argument> arguments,
                                    std::string& problem);

// "[-d DEV] [--json]"-style usage of the options in `allowed`, in table order;
// the device option is shown as required.
std::string OptionsUsage(unsigned allowed);
// The options in `allowed` and -h/--help as their help lists them: names with
// the value's placeholder ("-d, --device DEV"), and what they do.  Where
// --all is taken, -d is optional and may come more than once.
std::vector<Argument> OptionsHelp(unsigned allowed);

// 0 Flash 1, 1 Flash 2, 2 RAM for "flash1", "flash2", "ram".
std::optional<uint32_t> ParseMemoryBlock(std::string_view text);
const char* MemoryBlockWord(uint32_t block);   // "flash1", "flash2", "ram"
const char* MemoryBlockTitle(uint32_t block);  // "Flash 1", "Flash 2", "RAM"

// Up to eight hexadecimal digits, with or without 0x.
std::optional<uint32_t> ParseHexNumber(std::string_view text);

}  // namespace kxload
