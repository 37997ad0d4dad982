// What the status byte of a serial or direct reply (or the answer byte of a
// radio poll) means, per command.  Internal.
#pragma once

#include <cstdint>
#include <span>

#include "kxlib/KxCommands.h"

// In a result table: the byte has no meaning of its own there and gives its
// interface code.
inline constexpr uint32_t kKxIf = UINT32_MAX;

constexpr uint32_t KxResultOrInterfaceCode(uint32_t result, uint8_t status) {
    return result == kKxIf ? KxInterfaceCode(status) : result;
}

// A status byte with a meaning of its own; every other byte gives its
// interface code.
struct KxStatusCode {
    uint8_t status;
    uint32_t result;
};

// The result of a status byte by a short table; bytes not in it give their
// interface code.
uint32_t LookupKxStatus(std::span<const KxStatusCode> table, uint8_t status);

// The command whose status byte is evaluated (a column of the status table).
enum class KxStatusColumn { Start, Stop, ProgramName, WriteMemory };

uint32_t MapKxStatus(KxStatusColumn column, uint8_t status);
