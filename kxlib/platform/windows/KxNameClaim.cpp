// Claimed names as Win32 named mutex objects.  The name itself is the lock:
// it exists while any handle to it is open, and the system closes a
// process's handles when it ends, also when it dies.  Creating a name that
// exists reports ERROR_ALREADY_EXISTS, from another process or from this one.
//
// The mutex is never waited for or owned in the Win32 sense: that ownership
// belongs to a thread, and the library is called from any thread.  A thread
// that ended would leave a box that is still open "abandoned" for the next
// waiter to take over, and a close on another thread could not release it.
//
// Names live in the Global\ namespace: a box has one owner on the whole
// machine, as on other systems, and a plain or Local\ name would exist once
// per logon session, so that two users (or a service and a desktop) could
// drive one box at the same time.  Any user may create a mutex there; a name
// that another user holds is refused with access denied, which is "in use"
// as well.
#include "kxlib/platform/KxNameClaim.h"

#include <windows.h>

#include "kxlib/KxUsbDriver.h"
#include "kxlib/platform/windows/KxWideText.h"

namespace {

constexpr wchar_t kNamespace[] = L"Global\\";
constexpr size_t kNamespaceLength = sizeof kNamespace / sizeof kNamespace[0] - 1;

}  // namespace

uint32_t KxClaimName(const std::string& name, intptr_t* claim) {
    const std::wstring full = kNamespace + KxWideFromUtf8(name);
    // A backslash would reach into another namespace.
    if (full.size() > MAX_PATH || full.find(L'\\', kNamespaceLength) != std::wstring::npos) {
        return KX_SYSERR_INVALID_PARAMETER;
    }
    HANDLE handle = CreateMutexW(nullptr, FALSE, full.c_str());
    const DWORD created = GetLastError();
    if (handle == nullptr) return created == ERROR_ACCESS_DENIED ? KX_SYSERR_ALREADY_EXISTS : created;
    if (created == ERROR_ALREADY_EXISTS) {
        CloseHandle(handle);
        return KX_SYSERR_ALREADY_EXISTS;
    }
    *claim = reinterpret_cast<intptr_t>(handle);
    return 0;
}

uint32_t KxUnclaimName(intptr_t claim) {
    if (CloseHandle(reinterpret_cast<HANDLE>(claim))) return 0;
    const DWORD error = GetLastError();
    return error == ERROR_INVALID_HANDLE ? KX_SYSERR_INVALID_HANDLE : error;
}
