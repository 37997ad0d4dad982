// UTF-8 to and from the UTF-16 of the Win32 wide functions.  Internal.
#pragma once

#include <string>

// Invalid input becomes U+FFFD on the way in either direction.
std::wstring KxWideFromUtf8(const std::string& utf8);
std::string KxUtf8FromWide(const std::wstring& wide);
