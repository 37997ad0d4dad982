// umockdev emulates device nodes by a library preloaded into the process.
#pragma once

namespace kxsim {

// Starts this program again with libumockdev-preload preloaded unless it is
// loaded already; returns only when it is.  Call first thing in main.
void RunUnderUmockdev(char** argv);

}  // namespace kxsim
