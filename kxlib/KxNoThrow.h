// The public functions are C: no C++ exception may leave them.  Each one that
// can meet an exception (no memory for a text, a table or a driver's own
// bookkeeping) catches it and answers a result code instead:
//
//   extern "C" uint32_t SomeKxFunction(...) try {
//       ...
//   } catch (...) {
//       return KxFailureOfException();
//   }
//
// A function-try-block: the body's locals, the library lock among them, are
// gone before the result is returned.
#pragma once

#include <cstdint>

// The result code for the exception being handled: KXLIB_ERR_OUT_OF_MEMORY
// when memory ran out, KXLIB_ERR_FAILED for anything else.  Only inside a
// catch block.
uint32_t KxFailureOfException() noexcept;
