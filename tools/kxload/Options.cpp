/*
 * Parses command lines against one static table. Each row ties a spelling to a flag bit, a
 * placeholder and a member pointer into Options. ParseOptions first scans for help up to "--",
 * then walks the arguments, handing each option to TakeOption, which stores it through the row's
 * member pointer. It then checks the device requirement and the number of plain arguments.
 * OptionsUsage and OptionsHelp render the same table filtered by the allowed bits, so a row
 * appears in parsing, usage and help together.
 */
#include "tools/kxload/Options.h"

#include <cstdint>

#include "image/HexImage.h"
#include "tools/kxload/output/Text.h"

namespace kxload {

namespace {

// In each row, text is set for an option that takes a value and set for a switch; TakeOption picks
// the branch by whether set is null.
struct OptionRow {
    const char* name;
    const char* shortName;  // or null
    OptionFlag flag;
    const char* value;                           // the value's placeholder, or null
    std::optional<std::string> Options::*text;   // for options that take a value
    bool Options::*set;                          // for those that do not
    const char* help;
};

// Row order is the order of usage and help output, and OptionsHelp indexes kNames by the same
// position.
const OptionRow kOptionRows[] = {
    {"--device", "-d", kDeviceOption, "DEV", &Options::device, nullptr,
     "the box: COM1..COM4, usb:N or usb:SERIAL, as \"kxload list\" shows it"},
    {"--name", nullptr, kNameOption, "TEXT", &Options::name, nullptr,
     "the program's name, at most 80 characters (default: the file's name)"},
    {"--autostart", nullptr, kAutostartOption, nullptr, nullptr, &Options::autostart,
     "a Flash 1 program starts at the box's next power-on"},
    {"--block", nullptr, kBlockOption, "flash1|flash2|ram", &Options::block, nullptr,
     "refuse the download unless the image fits this memory block"},
    {"--verify", nullptr, kVerifyOption, nullptr, nullptr, &Options::verify,
     "read the block back and compare it with the image, padding included"},
    {"--layout", nullptr, kLayoutOption, "F1S,F1E,F2S,F2E,RS,RE", &Options::layout, nullptr,
     "start and end of Flash 1, Flash 2 and RAM (hexadecimal): tell the block the image fits"},
    {"--all", nullptr, kAllOption, nullptr, nullptr, &Options::all,
     "every box that answers, or the ones the -d options name, all at once"},
    {"--only", nullptr, kOnlyOption, "com|usb|rf", &Options::only, nullptr,
     "only the boxes on COM ports, on USB, or reached by radio (several: com,usb)"},
    {"--log", nullptr, kLogOption, "FILE", &Options::log, nullptr,
     "append one JSON line per box and attempt to FILE (docs/kxload-json.md)"},
    {"--json", nullptr, kJsonOption, nullptr, nullptr, &Options::json,
     "print one JSON object on standard output (docs/kxload-json.md)"},
    {"--quiet", "-q", kQuietOption, nullptr, nullptr, &Options::quiet,
     "no progress and no summary; failures still go to standard error"},
};

// Indexed by block number 0..2, shared by ParseMemoryBlock, MemoryBlockWord and MemoryBlockTitle.
const char* const kBlockWords[] = {"flash1", "flash2", "ram"};
const char* const kBlockTitles[] = {"Flash 1", "Flash 2", "RAM"};

const OptionRow* FindOption(std::string_view name) {
    for (const OptionRow& row : kOptionRows) {
        if (name == row.name || (row.shortName != nullptr && name == row.shortName)) return &row;
    }
    return nullptr;
}

bool IsHelp(std::string_view arg) { return arg == "-h" || arg == "--help"; }

std::string Quoted(std::string_view text) { return "'" + Shown(text) + "'"; }

std::string Names(const OptionRow& row) {
    return row.shortName != nullptr ? std::string(row.shortName) + ", " + row.name : std::string(row.name);
}

// One option at argv[i]; false with `problem` set when it is refused.
bool TakeOption(int argc, char** argv, int& i, unsigned allowed, Options& options, std::string& problem) {
    const std::string_view arg = argv[i];
    // Only long options may carry =VALUE. For a short one the whole argument is the name, so
    // -dCOM1 is reported as unknown.
    const size_t equals = arg.starts_with("--") ? arg.find('=') : std::string_view::npos;
    const std::string_view name = arg.substr(0, equals);
    const OptionRow* row = FindOption(name);
    // An option in the table but not allowed for this command reads as unknown, the same as a
    // misspelling.
    if (row == nullptr || (allowed & row->flag) == 0) {
        problem = "unknown option " + Quoted(name);
        return false;
    }
    if (row->set != nullptr) {
        if (equals != std::string_view::npos) {
            problem = Quoted(name) + " takes no value";
            return false;
        }
        options.*(row->set) = true;
        return true;
    }
    if (equals != std::string_view::npos) {
        // Everything after the first '=' is kept, so --name=a=b stores a=b.
        options.*(row->text) = std::string(arg.substr(equals + 1));
    } else if (i + 1 >= argc) {
        problem = Quoted(name) + " needs a value: " + row->value;
        return false;
    } else {
        // The next argument is taken whatever it looks like, so in "-d --json" the device is
        // "--json".
        options.*(row->text) = argv[++i];
    }
    // Each -d is also appended to devices, so several can be named; device itself keeps the last
    // one.
    if (row->flag == kDeviceOption) options.devices.push_back(*options.device);
    return true;
}

bool CheckArgumentCount(const Options& options, std::span<const Argument> arguments, std::string& problem) {
    const size_t wanted = arguments.size();
    // Extras are checked first. With one argument wanted and three given, the message names the
    // second.
    if (options.arguments.size() > wanted) {
        problem = "unexpected argument " + Quoted(options.arguments[wanted]);
        return false;
    }
    if (options.arguments.size() < wanted) {
        // Names the first missing argument by its position in the wanted list.
        problem = "missing " + std::string(arguments[options.arguments.size()].name);
        return false;
    }
    return true;
}

}  // namespace

std::optional<Options> ParseOptions(int argc, char** argv, unsigned allowed, std::span<const Argument> arguments,
                                    std::string& problem) {
    Options options;
    // Help wins over every error: a -h before "--" returns at once, even beside an unknown option
    // or a missing device.
    for (int i = 0; i < argc && std::string_view(argv[i]) != "--"; ++i) {
        if (IsHelp(argv[i])) {
            options.help = true;
            return options;
        }
    }
    bool optionsEnded = false;  // after "--" every argument is a plain one ("-x.hex")
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--" && !optionsEnded) {
            optionsEnded = true;
        } else if (optionsEnded || !arg.starts_with("-") || arg == "-") {
            options.arguments.emplace_back(arg);
        } else if (!TakeOption(argc, argv, i, allowed, options, problem)) {
            return std::nullopt;
        }
    }
    // -d is required only where the command accepts it, and --all can stand in for it.
    if ((allowed & kDeviceOption) != 0 && !options.device && !options.all) {
        problem = std::string("missing -d DEV (COM1..COM4, usb:N or usb:SERIAL)") +
                  ((allowed & kAllOption) != 0 ? " or --all" : "");
        return std::nullopt;
    }
    if (!CheckArgumentCount(options, arguments, problem)) return std::nullopt;
    return options;
}

std::string OptionsUsage(unsigned allowed) {
    std::string usage;
    for (const OptionRow& row : kOptionRows) {
        if ((allowed & row.flag) == 0) continue;
        // The device option is shown by its short spelling -d, and every other option by its long
        // name.
        const std::string name = row.flag == kDeviceOption ? row.shortName : row.name;
        const std::string option = row.value != nullptr ? name + " " + row.value : name;
        // -d appears unbracketed unless the command also takes --all, which makes it optional.
        const bool required = row.flag == kDeviceOption && (allowed & kAllOption) == 0;
        usage += required ? " " + option : " [" + option + "]";
    }
    return usage;
}

std::vector<Argument> OptionsHelp(unsigned allowed) {
    // The names live as long as the program: the table is static, the
    // strings are built once.
    static const std::vector<std::string> kNames = [] {
        std::vector<std::string> names;
        for (const OptionRow& row : kOptionRows) names.push_back(Names(row) + (row.value ? std::string(" ") + row.value : ""));
        return names;
    }();
    std::vector<Argument> help;
    for (size_t i = 0; i < std::size(kOptionRows); ++i) {
        if ((allowed & kOptionRows[i].flag) != 0) help.push_back({kNames[i].c_str(), kOptionRows[i].help});
    }
    // The help entry is always last, whatever the allowed bits are.
    help.push_back({"-h, --help", "show this help and exit"});
    return help;
}

std::optional<uint32_t> ParseMemoryBlock(std::string_view text) {
    for (uint32_t block = 0; block < 3; ++block) {
        if (text == kBlockWords[block]) return block;
    }
    return std::nullopt;
}

const char* MemoryBlockWord(uint32_t block) { return block < 3 ? kBlockWords[block] : "none"; }
// Any block number from 3 up gives "none".
const char* MemoryBlockTitle(uint32_t block) { return block < 3 ? kBlockTitles[block] : "none"; }

std::optional<uint32_t> ParseHexNumber(std::string_view text) {
    // The prefix is dropped only when something follows it, so "0x" alone keeps its 'x' and is
    // rejected.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    // At most eight digits keeps the value within 32 bits. For example, FFFFFFFF is accepted but
    // 100000000 is not.
    if (text.empty() || text.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        const int32_t digit = HexDigitValue(static_cast<unsigned char>(c));
        // A character HexDigitValue does not accept rejects the whole text.
        if (digit < 0) return std::nullopt;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}

}  // namespace kxload
