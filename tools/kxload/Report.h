// What a command tells: text on standard output, or with --json one JSON
// object there; failures on standard error either way, the library's in its
// own words (code name and text, German and English, in UTF-8).
#pragma once

#include <cstdint>
#include <string>

#include "tools/kxload/Text.h"

namespace kxload {

class Report {
public:
    explicit Report(bool json) : json_(json) {}
    bool Json() const { return json_; }
    // The command's own fields of the JSON object.
    JsonObject& Fields() { return fields_; }

    // A library call answered `code`: "kxload: Function: NAME (0xCODE)" and
    // the code's text.  Returns status.
    int LibraryFailure(const char* function, uint32_t code, int status);
    // Any other failure, as one message (UTF-8).  Returns status.
    int Failure(const std::string& message, int status);
    // Prints the JSON object when asked: "exitStatus", the fields, and
    // "error" after a failure.  Returns status.
    int Finish(int status);

private:
    bool json_;
    JsonObject fields_;
    std::string error_;  // the failure as a JSON object; empty when none
};

// "NAME (0xCODE)" of a library code.
std::string CodeLabel(uint32_t code);

}  // namespace kxload
