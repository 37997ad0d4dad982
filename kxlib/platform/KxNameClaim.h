// The system part of a named mutex: a name claimed for this process, which
// the system gives back when the process ends in any way.  Internal.
#pragma once

#include <cstdint>
#include <string>

// Claims `name` (scope included): 0 and *claim set, or a system error
// (KX_SYSERR_ALREADY_EXISTS when the name is held, KX_SYSERR_INVALID_PARAMETER
// when the system cannot hold a name like it).
uint32_t KxClaimName(const std::string& name, intptr_t* claim);

// Gives a claimed name back: 0 or a system error value.
uint32_t KxUnclaimName(intptr_t claim);
