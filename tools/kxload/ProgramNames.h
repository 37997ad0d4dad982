// The names of the three stored programs and the one that runs, as far as
// the box tells them: it names no program while one runs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "kxlib/KxLib.h"

namespace kxload {

struct ProgramNames {
    std::array<std::optional<std::string>, 3> names;  // UTF-8; none for an empty block
    std::optional<uint32_t> running;                  // the block whose program runs
};

// 0, or the library's code of a failed name read.
uint32_t ReadProgramNames(KxDeviceHandle handle, ProgramNames& programs);

// The running block a program-state code names, if it names one.
std::optional<uint32_t> RunningBlock(uint32_t code);

}  // namespace kxload
