/*
 * Rethrows the exception in flight and maps its type to a result code.
 */
#include "kxlib/KxNoThrow.h"

#include <new>

#include "kxlib/KxLib.h"

uint32_t KxFailureOfException() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return KXLIB_ERR_OUT_OF_MEMORY;
    } catch (...) {
        return KXLIB_ERR_FAILED;
    }
}
