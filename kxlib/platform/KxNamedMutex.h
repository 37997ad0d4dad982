// A named mutex between processes: owned from creation, released by its owner,
// and released by the system when the owning process ends.  One name is one
// mutex for the whole machine, whatever the user and environment of its
// holder.  Internal.
#pragma once

#include <cstdint>

struct KxNamedMutex;

// Creates the mutex named `name` owned by the caller.  Null on failure, with
// *systemError = KX_SYSERR_ALREADY_EXISTS when the name is held already (by
// another process or another open in this one), KX_SYSERR_INVALID_PARAMETER
// for an empty name or one too long for the system's names,
// else another system error.
KxNamedMutex* KxNamedMutexCreate(const char* name, uint32_t* systemError);

// Releases ownership: 0, or KX_SYSERR_NOT_OWNER.
uint32_t KxNamedMutexRelease(KxNamedMutex* mutex);

// Closes the handle and frees it: 0 or a system error value.
uint32_t KxNamedMutexClose(KxNamedMutex* mutex);

// Puts every name created from now on into a scope of its own: for tests
// whose devices have fixed names that other programs on the machine may hold
// at the same time.  Empty: the one scope of every program.
void KxNamedMutexSetScope(const char* scope);
