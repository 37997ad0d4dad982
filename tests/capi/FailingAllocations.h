// Allocations that fail on request: this program replaces the global
// operator new, so that the n-th allocation on the calling thread from now
// throws std::bad_alloc (and a nothrow new returns null).  The library, linked
// as the shared library a program uses, allocates through it too.
#pragma once

#include <cstddef>

namespace failing {

// From now on the n-th allocation on this thread fails; 0: none fails.
void FailAllocation(int n);
// Whether the allocation chosen has failed since.
bool Failed();

}  // namespace failing
