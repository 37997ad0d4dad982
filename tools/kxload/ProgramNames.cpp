#include "tools/kxload/ProgramNames.h"

#include <cstring>

#include "tools/kxload/output/Text.h"

namespace kxload {

namespace {

// The 80 name bytes up to the first zero byte, without trailing blanks (the
// radio link pads names with blanks).
std::string NameText(const char* bytes) {
    std::string name(bytes, strnlen(bytes, KX_PROGRAM_NAME_SIZE));
    name.erase(name.find_last_not_of(' ') + 1);
    return Cp1252ToUtf8(name);
}

}  // namespace

std::optional<uint32_t> RunningBlock(uint32_t code) {
    if (code >= KXLIB_INFO_PROGRAM_0_IS_RUNNING && code <= KXLIB_INFO_PROGRAM_2_IS_RUNNING) {
        return code - KXLIB_INFO_PROGRAM_0_IS_RUNNING;
    }
    return std::nullopt;
}

uint32_t ReadProgramNames(KxDeviceHandle handle, ProgramNames& programs) {
    for (uint32_t block = 0; block < 3; ++block) {
        char name[KX_PROGRAM_NAME_SIZE] = {};
        const uint32_t result = GetKxProgramName(handle, block, sizeof name, name);
        if (result == 0) {
            programs.names[block] = NameText(name);
        } else if (std::optional<uint32_t> running = RunningBlock(result)) {
            programs.running = running;
            return 0;  // nothing is named while it runs
        } else if (result != KXLIB_ERR_IF_NO_PROGRAM) {
            return result;
        }
    }
    return 0;
}

}  // namespace kxload
