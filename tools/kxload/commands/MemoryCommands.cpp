// kxload read: 64 bytes of the box's memory as a hex dump; kxload write: one
// byte.  Numbers are hexadecimal.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "kxlib/KxLib.h"
#include "tools/kxload/Commands.h"
#include "tools/kxload/Device.h"
#include "tools/kxload/output/Text.h"

namespace kxload {

namespace {

// PrintDump steps by this many bytes a line; a size that is not a multiple of 16 ends with a
// shorter last line.
constexpr uint32_t kDumpLineSize = 16;
constexpr uint32_t kLargestByte = 0xFF;

const Argument kReadArguments[] = {{"ADDR", "the first address (hexadecimal, 0x allowed), below FFFFF"}};
const Argument kWriteArguments[] = {{"ADDR", "the address (hexadecimal, 0x allowed), below FFFFF"},
                                    {"BYTE", "the value, 00 to FF (hexadecimal)"}};

// "010000  01 02 ... 10  |................|"
void PrintDump(uint32_t address, const uint8_t* bytes, uint32_t size) {
    // For 64 bytes from 50000 the lines start at 050000, 050010, 050020 and 050030.
    for (uint32_t line = 0; line < size; line += kDumpLineSize) {
        std::printf("%06X ", address + line);
        std::string ascii;
        for (uint32_t i = line; i < line + kDumpLineSize && i < size; ++i) {
            std::printf(" %02X", bytes[i]);
            // Only printable ASCII, 0x20 to 0x7E, is shown as itself; every other byte shows as
            // '.'.
            ascii += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
        }
        std::printf("  |%s|\n", ascii.c_str());
    }
}

// Gives the number, or nothing after setting status to the usage failure's code, which the caller
// then returns; status is left as it was on success.
std::optional<uint32_t> ParseNumber(const std::string& text, const char* what, Report& report, int& status) {
    const std::optional<uint32_t> number = ParseHexNumber(text);
    if (!number) status = report.UsageFailure(std::string(what) + " '" + Shown(text) + "' is not a hexadecimal number");
    return number;
}

int Read(const Options& options, Report& report) {
    int status = kSuccessStatus;
    // The address is parsed before RunWithDevice, so bad text is refused without opening any
    // device.
    const std::optional<uint32_t> address = ParseNumber(options.arguments[0], "address", report, status);
    if (!address) return status;
    return RunWithDevice(options, report, [&](KxDeviceHandle handle) {
        uint8_t bytes[KX_MEMORY_DATA_SIZE] = {};
        // The address goes into the fields before the library call, so it is set whichever way the
        // call ends.
        report.Fields().Number("address", *address);
        if (const uint32_t result = GetKxMemoryData(handle, bytes, sizeof bytes, *address); result != 0) {
            return report.LibraryFailure("GetKxMemoryData", result);
        }
        std::vector<std::string> values;
        // Each byte is written as a decimal number, so "bytes" is a JSON array of numbers.
        for (uint8_t byte : bytes) values.push_back(std::to_string(byte));
        report.Fields().Raw("bytes", JsonArray(values));
        if (!report.Json()) PrintDump(*address, bytes, sizeof bytes);
        return kSuccessStatus;
    });
}

int Write(const Options& options, Report& report) {
    int status = kSuccessStatus;
    const std::optional<uint32_t> address = ParseNumber(options.arguments[0], "address", report, status);
    if (!address) return status;
    // The value uses the same 32-bit hexadecimal parser as the address, so "1FF" parses to 511 and
    // needs the check below.
    const std::optional<uint32_t> value = ParseNumber(options.arguments[1], "byte", report, status);
    if (!value) return status;
    if (*value > kLargestByte) {
        return report.UsageFailure("byte '" + Shown(options.arguments[1]) + "' does not fit in one byte (00 to FF)");
    }
    return RunWithDevice(options, report, [&](KxDeviceHandle handle) {
        report.Fields().Number("address", *address).Number("value", *value);
        // This call takes the value before the address.
        if (const uint32_t result = WriteKxMemoryData(handle, *value, *address); result != 0) {
            return report.LibraryFailure("WriteKxMemoryData", result);
        }
        // Writing A5 at 90010 prints "wrote A5 at 090010".
        if (!report.Json()) std::printf("wrote %02X at %06X\n", *value, *address);
        return kSuccessStatus;
    });
}

}  // namespace

const Command kReadCommand = {
    "read",
    kDeviceOption | kJsonOption,
    kReadArguments,
    "64 bytes from ADDR (hexadecimal) as a hex dump",
    "Reads 64 bytes of the box's memory from ADDR on and shows them as a hex\n"
    "dump, 16 bytes a line with their characters.",
    "kxload read -d COM1 50000\n"
    "kxload read -d usb:0 0x90000 --json",
    Read,
};

const Command kWriteCommand = {
    "write",
    kDeviceOption | kJsonOption,
    kWriteArguments,
    "one byte (hexadecimal) at ADDR (hexadecimal)",
    "Writes one byte into the box's memory at ADDR.",
    "kxload write -d COM1 90010 A5",
    Write,
};

}  // namespace kxload
