// What a command tells.  Text goes to standard output, or with --json one
// JSON object does (the schema is docs/kxload-json.md); warnings and
// failures go to standard error either way, the library's in its own words
// (code name and text, German and English, in UTF-8).
//
// The JSON object: "command", "exitStatus", the command's fields, then
// "warnings" (when there were any) and "error" (after a failure):
//   "error": {"message": "...",                       always
//             "function": "...", "code": N,           when a library call failed
//             "name": "KXLIB_...", "text": "...",
//             "signal": "SIGTERM"}                    when a signal stopped the command
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/kxload/output/Json.h"
#include "tools/kxload/platform/Console.h"

namespace kxload {

struct Command;

class Report {
public:
    // command may be null (no command was named).
    Report(const Command* command, bool json) : command_(command), json_(json) {}
    bool Json() const { return json_; }
    // The command's own fields of the JSON object.
    JsonObject& Fields() { return fields_; }

    // Standard error only: a line that goes with a failure or a warning.
    void Note(const std::string& message);
    // "kxload: " + message on standard error, and in "warnings".
    void Warning(const std::string& message);

    // A library call answered `code`: "kxload: Function: NAME (0xCODE)" and
    // the code's text.  The status is 3 for a code that says the box does not
    // answer (any more), else 1.
    int LibraryFailure(const char* function, uint32_t code);
    // The same with a status of the caller's choice.
    int LibraryFailure(const char* function, uint32_t code, int status);
    // Any other failure, as one message.  Returns status.
    int Failure(const std::string& message, int status);
    // Bad arguments: the problem, the command's usage line and where its help
    // is.  Returns kUsageStatus.
    int UsageFailure(const std::string& problem);
    // True when a stop was asked for (Ctrl-C, SIGTERM, SIGHUP): the command
    // stops before its next step and returns Stopped(...).
    static bool StopPending() { return PendingStop() != StopRequest::None; }
    // The command stopped at a stop request: "kxload: interrupted (SIGTERM):
    // " + consequence.  Returns the status a shell shows for the signal.
    int Stopped(const std::string& consequence);
    StopRequest StoppedBy() const { return stoppedBy_; }

    // Prints the JSON object when asked.  Returns status.
    int Finish(int status);

private:
    void SetError(const std::string& message, JsonObject details);

    const Command* command_;
    bool json_;
    JsonObject fields_;
    std::vector<std::string> warnings_;
    std::string error_;  // the failure as a JSON object; empty when none
    StopRequest stoppedBy_ = StopRequest::None;
};

// "NAME (0xCODE)" of a library code.
std::string CodeLabel(uint32_t code);
// "Function: NAME (0xCODE)\ntext": what a failed library call says.
std::string LibraryFailureMessage(const char* function, uint32_t code);
// "function", "code", "name" and "text" of the JSON error of a failed call.
JsonObject LibraryFailureDetails(const char* function, uint32_t code);

// Whether a library code says that the box does not answer, or stopped
// answering: the port or device is gone, a read got nothing or too little, a
// radio link lost the box.
bool IsNoAnswerCode(uint32_t code);

}  // namespace kxload
