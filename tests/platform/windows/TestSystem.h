// What the tests need to know of a Windows system.
#pragma once

namespace testsys {

// The user's ports file lies below the folder this variable names.
constexpr const char* kUserFolderVariable = "APPDATA";
constexpr const char* kUserPortsFileBelow = "kxlib/ports";

}  // namespace testsys
