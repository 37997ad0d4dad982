// kxload read -d DEV ADDR: 64 bytes of the box's memory as a hex dump;
// kxload write -d DEV ADDR BYTE: one byte.  Numbers are hexadecimal.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "kxlib/KxLib.h"
#include "tools/kxload/Commands.h"
#include "tools/kxload/Device.h"

namespace kxload {

namespace {

// Bytes per dump line; the ASCII column has the same width.
constexpr uint32_t kDumpLineSize = 16;

// "010000  01 02 ... 10  |................|"
void PrintDump(uint32_t address, const uint8_t* bytes, uint32_t size) {
    for (uint32_t line = 0; line < size; line += kDumpLineSize) {
        // Each line starts with the address of its first byte in six hex digits.
        std::printf("%06X ", address + line);
        std::string ascii;
        // The bound on size lets a last short line print fewer bytes.
        for (uint32_t i = line; i < line + kDumpLineSize && i < size; ++i) {
            std::printf(" %02X", bytes[i]);
            // Printable ASCII 0x20..0x7E shows as itself, and any other byte as a dot.
            ascii += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
        }
        std::printf("  |%s|\n", ascii.c_str());
    }
}

}  // namespace

int RunRead(int argc, char** argv) {
    const std::optional<Options> options = ParseOptions(argc, argv, kDeviceOption | kJsonOption, 1);
    if (!options) return kWrongArguments;
    // The address is checked before a device is opened, so a bad number fails as wrong arguments.
    const std::optional<uint32_t> address = ParseHexNumber(options->arguments[0]);
    if (!address) return kWrongArguments;
    return RunWithDevice(*options, [&](KxDeviceHandle handle, Report& report) {
        uint8_t bytes[KX_MEMORY_DATA_SIZE] = {};
        // Recorded before the read, so a failed read's report still names the address.
        report.Fields().Number("address", *address);
        if (const uint32_t result = GetKxMemoryData(handle, bytes, sizeof bytes, *address); result != 0) {
            return report.LibraryFailure("GetKxMemoryData", result, kFailedStatus);
        }
        std::vector<std::string> values;
        // JSON carries the bytes as decimal numbers, while the text dump shows them in hex.
        for (uint8_t byte : bytes) values.push_back(std::to_string(byte));
        report.Fields().Raw("bytes", JsonArray(values));
        if (!report.Json()) PrintDump(*address, bytes, sizeof bytes);
        return kSuccessStatus;
    });
}

int RunWrite(int argc, char** argv) {
    const std::optional<Options> options = ParseOptions(argc, argv, kDeviceOption | kJsonOption, 2);
    if (!options) return kWrongArguments;
    const std::optional<uint32_t> address = ParseHexNumber(options->arguments[0]);
    const std::optional<uint32_t> value = ParseHexNumber(options->arguments[1]);
    // The value must fit one byte. For example, 1FF parses as a number but is refused here.
    if (!address || !value || *value > 0xFF) return kWrongArguments;
    return RunWithDevice(*options, [&](KxDeviceHandle handle, Report& report) {
        report.Fields().Number("address", *address).Number("value", *value);
        if (const uint32_t result = WriteKxMemoryData(handle, *value, *address); result != 0) {
            return report.LibraryFailure("WriteKxMemoryData", result, kFailedStatus);
        }
        if (!report.Json()) std::printf("wrote %02X at %06X\n", *value, *address);
        return kSuccessStatus;
    });
}

}  // namespace kxload
