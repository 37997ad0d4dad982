#include "tools/kxload/Options.h"

#include <cstdint>

#include "image/HexImage.h"

namespace kxload {

namespace {

struct OptionRow {
    const char* name;
    const char* shortName;  // or null
    OptionFlag flag;
    std::optional<std::string> Options::*value;  // for options that take one
    bool Options::*set;                          // for those that do not
};

const OptionRow kOptionRows[] = {
    {"--device", "-d", kDeviceOption, &Options::device, nullptr},
    {"--json", nullptr, kJsonOption, nullptr, &Options::json},
    {"--quiet", "-q", kQuietOption, nullptr, &Options::quiet},
    {"--name", nullptr, kNameOption, &Options::name, nullptr},
    {"--autostart", nullptr, kAutostartOption, nullptr, &Options::autostart},
    {"--block", nullptr, kBlockOption, &Options::block, nullptr},
    {"--verify", nullptr, kVerifyOption, nullptr, &Options::verify},
};

const char* const kBlockWords[] = {"flash1", "flash2", "ram"};
const char* const kBlockTitles[] = {"Flash 1", "Flash 2", "RAM"};

const OptionRow* FindOption(std::string_view arg) {
    for (const OptionRow& row : kOptionRows) {
        if (arg == row.name || (row.shortName != nullptr && arg == row.shortName)) return &row;
    }
    return nullptr;
}

}  // namespace

std::optional<Options> ParseOptions(int argc, char** argv, unsigned allowed, size_t argumentCount) {
    Options options;
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!arg.starts_with("-") || arg == "-") {
            options.arguments.emplace_back(arg);
            continue;
        }
        const OptionRow* row = FindOption(arg);
        if (row == nullptr || (allowed & row->flag) == 0) return std::nullopt;
        if (row->set != nullptr) {
            options.*(row->set) = true;
            continue;
        }
        if (i + 1 >= argc) return std::nullopt;
        options.*(row->value) = argv[++i];
    }
    if (options.arguments.size() != argumentCount) return std::nullopt;
    if ((allowed & kDeviceOption) != 0 && !options.device) return std::nullopt;
    return options;
}

std::optional<uint32_t> ParseMemoryBlock(std::string_view text) {
    for (uint32_t block = 0; block < 3; ++block) {
        if (text == kBlockWords[block]) return block;
    }
    return std::nullopt;
}

const char* MemoryBlockWord(uint32_t block) { return block < 3 ? kBlockWords[block] : "none"; }
const char* MemoryBlockTitle(uint32_t block) { return block < 3 ? kBlockTitles[block] : "none"; }

std::optional<uint32_t> ParseHexNumber(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.empty() || text.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        const int32_t digit = HexDigitValue(static_cast<unsigned char>(c));
        if (digit < 0) return std::nullopt;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}

}  // namespace kxload
