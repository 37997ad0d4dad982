// The options of the device commands, parsed by one table: each command says
// which it takes and how many plain arguments it wants.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kxload {

enum OptionFlag : unsigned {
    kDeviceOption = 1u << 0,     // -d DEV, --device DEV
    kJsonOption = 1u << 1,       // --json
    kQuietOption = 1u << 2,      // --quiet
    kNameOption = 1u << 3,       // --name TEXT
    kAutostartOption = 1u << 4,  // --autostart
    kBlockOption = 1u << 5,      // --block flash1|flash2|ram
    kVerifyOption = 1u << 6,     // --verify
};

struct Options {
    std::vector<std::string> arguments;  // the plain arguments, in order
    std::optional<std::string> device;
    std::optional<std::string> name;
    std::optional<std::string> block;
    bool json = false;
    bool quiet = false;
    bool autostart = false;
    bool verify = false;
};

// Nothing when an option is unknown to the command, lacks its value, or the
// number of plain arguments differs; kDeviceOption is then also required.
std::optional<Options> ParseOptions(int argc, char** argv, unsigned allowed, size_t argumentCount);

// 0 Flash 1, 1 Flash 2, 2 RAM for "flash1", "flash2", "ram".
std::optional<uint32_t> ParseMemoryBlock(std::string_view text);
const char* MemoryBlockWord(uint32_t block);  // "flash1", "flash2", "ram"
const char* MemoryBlockTitle(uint32_t block);  // "Flash 1", "Flash 2", "RAM"

// Up to eight hexadecimal digits, with or without 0x.
std::optional<uint32_t> ParseHexNumber(std::string_view text);

}  // namespace kxload
