// What the tests need to know of a POSIX system.
#pragma once

namespace testsys {

// The user's ports file lies below the folder this variable names.
constexpr const char* kUserFolderVariable = "HOME";
constexpr const char* kUserPortsFileBelow = ".config/kxlib/ports";

}  // namespace testsys
