// Ctrl-C while kxload works on a box: the system's notice only notes the
// wish, and the work stops at the next safe point (for a download, after the
// current block), so the box and the library are left in order.
#pragma once

namespace kxload {

// While one lives, Ctrl-C is noted instead of ending the process.
class InterruptScope {
public:
    InterruptScope();
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;
};

// True once Ctrl-C came while an InterruptScope lived.
bool Interrupted();

}  // namespace kxload
