// Environment variables as UTF-8 text, whatever the system keeps them in.
// Internal.
#pragma once

#include <optional>
#include <string>

// The value of the variable `name`; none when it is not set.
std::optional<std::string> KxEnvironmentValue(const char* name);
