// A named mutex between processes: owned from creation, released by its owner,
// and released by the system when the owning process ends.  Internal.
#pragma once

#include <cstdint>

struct KxNamedMutex;

// Creates the mutex named `name` owned by the caller.  Null on failure, with
// *systemError = KX_SYSERR_ALREADY_EXISTS when the name is held already (by
// another process or another open in this one), else another system error.
KxNamedMutex* KxNamedMutexCreate(const char* name, uint32_t* systemError);

// Releases ownership: 0, or KX_SYSERR_NOT_OWNER.
uint32_t KxNamedMutexRelease(KxNamedMutex* mutex);

// Closes the handle and frees it: 0 or a system error value.
uint32_t KxNamedMutexClose(KxNamedMutex* mutex);
