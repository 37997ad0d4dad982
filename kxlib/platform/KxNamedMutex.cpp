// Named mutexes on top of the system's claimed names: the name is the lock,
// ownership is this record's own.
#include "kxlib/platform/KxNamedMutex.h"

#include <new>
#include <string>

#include "kxlib/KxUsbDriver.h"
#include "kxlib/platform/KxNameClaim.h"

// claim is the system's hold on the name, kept until Close; owned only records whether Release has
// been called.
struct KxNamedMutex {
    intptr_t claim;
    bool owned;
};

namespace {

std::string gScope;  // see KxNamedMutexSetScope

}  // namespace

KxNamedMutex* KxNamedMutexCreate(const char* name, uint32_t* systemError) {
    uint32_t ignored = 0;
    // error refers to the caller's value or to a local sink, so a null systemError is allowed.
    uint32_t& error = systemError != nullptr ? *systemError : ignored;
    if (name == nullptr || name[0] == '\0') {
        error = KX_SYSERR_INVALID_PARAMETER;
        return nullptr;
    }
    intptr_t claim = 0;
    // The scope is prefixed to the name: scope "t1" and name "dev" claim "t1dev".
    if ((error = KxClaimName(gScope + name, &claim)) != 0) return nullptr;
    auto* mutex = new (std::nothrow) KxNamedMutex{claim, true};
    if (mutex == nullptr) {
        // On allocation failure the claim is given back, so the name is not left held.
        KxUnclaimName(claim);
        error = KX_SYSERR_NOT_ENOUGH_MEMORY;
    }
    return mutex;
}

uint32_t KxNamedMutexRelease(KxNamedMutex* mutex) {
    if (mutex == nullptr) return KX_SYSERR_INVALID_HANDLE;
    // A second release gives KX_SYSERR_NOT_OWNER; release keeps the claim, so the name stays held
    // until Close.
    if (!mutex->owned) return KX_SYSERR_NOT_OWNER;
    mutex->owned = false;
    return 0;
}

uint32_t KxNamedMutexClose(KxNamedMutex* mutex) {
    if (mutex == nullptr) return KX_SYSERR_INVALID_HANDLE;
    const uint32_t result = KxUnclaimName(mutex->claim);
    // The record is freed even when giving the name back fails; the pointer must not be used
    // after.
    delete mutex;
    return result;
}

void KxNamedMutexSetScope(const char* scope) { gScope = scope != nullptr ? scope : ""; }
