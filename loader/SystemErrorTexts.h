// The system's reasons for a failed file access, in the user's words, in
// German and English as the dialog's messages are.  Windows-1252.
#pragma once

#include <string>

struct SystemErrorText {
    std::string german;
    std::string english;
};

SystemErrorText SystemErrorTextOf(int code);
