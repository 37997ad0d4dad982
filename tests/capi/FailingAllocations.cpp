/*
 * Replaces the global operator new and delete so that every allocation goes through malloc and
 * free, and, once FailAllocation arms a number, throws std::bad_alloc at that allocation on the
 * calling thread. Failed then tells whether the armed allocation was reached; the nothrow forms
 * turn the throw into null.
 */
#include "tests/capi/FailingAllocations.h"

#include <cstdlib>
#include <new>

namespace failing {
namespace {

thread_local int tFailAt = 0;
thread_local int tCount = 0;
thread_local bool tFailed = false;

void* Allocate(std::size_t size) {
    // Counting runs only while armed: after FailAllocation(3) the third allocation throws and
    // later ones pass, since tCount has moved beyond 3.
    if (tFailAt != 0 && ++tCount == tFailAt) {
        tFailed = true;
        throw std::bad_alloc();
    }
    // A zero-byte request asks malloc for one byte, so new still returns a usable pointer.
    if (void* bytes = std::malloc(size == 0 ? 1 : size)) return bytes;
    throw std::bad_alloc();
}

}  // namespace

void FailAllocation(int n) {
    tFailAt = n;
    tCount = 0;
    tFailed = false;
}

bool Failed() { return tFailed; }

}  // namespace failing

void* operator new(std::size_t size) { return failing::Allocate(size); }
void* operator new[](std::size_t size) { return failing::Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return failing::Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// Each delete frees with free, pairing with the malloc in Allocate.
void operator delete(void* bytes) noexcept { std::free(bytes); }
void operator delete[](void* bytes) noexcept { std::free(bytes); }
void operator delete(void* bytes, std::size_t) noexcept { std::free(bytes); }
void operator delete[](void* bytes, std::size_t) noexcept { std::free(bytes); }
