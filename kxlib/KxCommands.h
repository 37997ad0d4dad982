// Internal operations of the box's command set that other parts of KxLib use
// (the program download asks the program state and polls the radio link).
// Callers hold the box (KxBoxUse); these take no lock.  Internal.
#pragma once

#include <cstdint>

#include "kxlib/KxLib.h"

// The box's mode: KXLIB_INFO_ONLINE_MODUS, KXLIB_INFO_PROGRAM_0/1/2_IS_RUNNING,
// or an error code.
uint32_t GetKxProgramState(KxDeviceHandle handle);

// 0 when the box is online (no program running); else the state reported or
// the error.
uint32_t RequireKxOnlineMode(KxDeviceHandle handle);

// 0 when a program is running; KXLIB_ERR_IF_NO_PROGRAM_IS_RUNNING when the box
// is online; else the error.
uint32_t RequireKxProgramRunning(KxDeviceHandle handle);

// One radio poll (sub-command 0x20) through the handle's VU Vede Vazi:
// 0 when the interface answered 0 or 1, else an error code.
uint32_t KxRfPoll(KxDeviceHandle handle);

// A status byte of the box without a meaning of its own:
// KXLIB_ERR_INTERFACE_00 .. KXLIB_ERR_INTERFACE_FF.
constexpr uint32_t KxInterfaceCode(uint8_t status) {
    return KXLIB_ERR_INTERFACE_00 | status;
}
