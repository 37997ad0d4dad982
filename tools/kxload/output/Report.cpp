/*
 * Turns a command's messages, failures and fields into lines on standard error and, with --json,
 * one object on standard output. Library codes are made readable by asking GetKxErrorString for a
 * name and a text and converting each from Windows-1252 to UTF-8, and IsNoAnswerCode sorts codes
 * into a no-device status or a general failure. Each failure method prints its message, stores it
 * as the JSON error through SetError and returns the status its caller passes on; a later failure
 * replaces an earlier error. Warnings pile up in order. Finish comes last, since it prints what
 * the other methods stored.
 */
#include "tools/kxload/output/Report.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "kxlib/KxLib.h"
#include "tools/kxload/Commands.h"
#include "tools/kxload/output/Help.h"
#include "tools/kxload/output/Text.h"

namespace kxload {

namespace {

// Selectors passed as the second argument of GetKxErrorString: what the first returns is filed
// under "name" in the JSON error, what the second returns under "text".
constexpr uint32_t kCodeName = 0;
constexpr uint32_t kCodeText = 1;

// Codes of a box that does not answer: not of one that answered "no".
constexpr uint32_t kNoAnswerCodes[] = {
    KXLIB_ERR_DEV_NOT_RESPONDING,    KXLIB_ERR_DEVICE_NOT_PRESENT,    KXLIB_ERR_TIMEOUT,
    KXLIB_ERR_DEVICE_NOT_FOUND,      KXLIB_ERR_NO_SUCH_DEVICE_INSTANCE, KXLIB_ERR_THREAD_WAIT_TIMEOUT,
    KXLIB_ERR_PORT_NOT_FOUND,        KXLIB_ERR_WRITE_COM,             KXLIB_ERR_READ_COM,
    KXLIB_ERR_READ_COM_NUMBER,       KXLIB_ERR_READ_COM_NOTHING,      KXLIB_ERR_RF_NOT_INSTALLED,
    KXLIB_ERR_RF_NO_CONNECTION,      KXLIB_ERR_RF_NO_CONNECTION_A,    KXLIB_ERR_RF_NO_CONNECTION_B,
    KXLIB_ERR_RF_NO_CONNECTION_C,    KXLIB_ERR_RF_TIMEOUT_1,          KXLIB_ERR_RF_TIMEOUT_2,
    KXLIB_ERR_RF_NO_INTERFACE_MODULE_FOUND, KXLIB_ERR_DEVICE_GONE,   KXLIB_ERR_USBD_TIMEOUT,
};

// Each line of a message on standard error, escaped for the terminal.
void PrintMessage(const std::string& message) {
    // keepNewlines keeps a library failure's two lines apart, but only the first line gets the
    // "kxload: " prefix; Shown escapes control characters, so library or box text cannot drive the
    // terminal.
    std::fprintf(stderr, "kxload: %s\n", Shown(message, true).c_str());
}

}  // namespace

std::string CodeLabel(uint32_t code) {
    char value[16];
    // "%08X" pads to eight upper-case hex digits, so code 0x1F becomes "0x0000001F"; 16 bytes hold
    // those 10 characters and the terminator.
    std::snprintf(value, sizeof value, "0x%08X", code);
    return LibraryText(GetKxErrorString(code, kCodeName)) + " (" + value + ")";
}

std::string LibraryFailureMessage(const char* function, uint32_t code) {
    // Two lines, the function and code label first, then the library's explanation, both already
    // in UTF-8.
    return std::string(function) + ": " + CodeLabel(code) + "\n" + LibraryText(GetKxErrorString(code, kCodeText));
}

JsonObject LibraryFailureDetails(const char* function, uint32_t code) {
    return JsonObject()
        .Text("function", function)
        .Number("code", code)
        .Text("name", LibraryText(GetKxErrorString(code, kCodeName)))
        .Text("text", LibraryText(GetKxErrorString(code, kCodeText)));
}

bool IsNoAnswerCode(uint32_t code) {
    // A linear search over the 21 listed codes; a code that is not listed counts as a box that
    // answered, and LibraryFailure then returns kFailedStatus.
    return std::find(std::begin(kNoAnswerCodes), std::end(kNoAnswerCodes), code) != std::end(kNoAnswerCodes);
}

void Report::Note(const std::string& message) { PrintMessage(message); }

void Report::Warning(const std::string& message) {
    PrintMessage(message);
    warnings_.push_back(message);
}

void Report::SetError(const std::string& message, JsonObject details) {
    // "message" is set before the details are merged, so it leads the error object; empty details
    // leave only the message.
    error_ = JsonObject().Text("message", message).Merge(details).Json();
}

int Report::LibraryFailure(const char* function, uint32_t code) {
    return LibraryFailure(function, code, IsNoAnswerCode(code) ? kNoDeviceStatus : kFailedStatus);
}

int Report::LibraryFailure(const char* function, uint32_t code, int status) {
    const std::string message = LibraryFailureMessage(function, code);
    PrintMessage(message);
    SetError(message, LibraryFailureDetails(function, code));
    return status;
}

int Report::Failure(const std::string& message, int status) {
    PrintMessage(message);
    SetError(message, {});
    return status;
}

int Report::UsageFailure(const std::string& problem) {
    PrintMessage(problem);
    // With no command named there is no usage line of its own, so the general usage is printed
    // instead.
    if (command_ != nullptr) {
        std::fprintf(stderr, "usage: %s\n(kxload %s --help tells more)\n", UsageLine(*command_).c_str(),
                     command_->name);
    } else {
        std::fputs(GeneralUsage().c_str(), stderr);
    }
    SetError(problem, {});
    return kUsageStatus;
}

int Report::Stopped(const std::string& consequence) {
    // The request pending at this call is kept for StoppedBy(); it supplies the signal name shown
    // in the message and the exit status returned.
    stoppedBy_ = PendingStop();
    const std::string message = std::string("interrupted (") + StopSignalName(stoppedBy_) + "): " + consequence;
    PrintMessage(message);
    SetError(message, JsonObject().Text("signal", StopSignalName(stoppedBy_)));
    return StopStatus(stoppedBy_);
}

int Report::Finish(int status) {
    // Without --json nothing goes to standard output here, and the status passes straight through.
    if (!json_) return status;
    JsonObject object;
    // The "command" key is written either way, as null when no command was named, so readers can
    // rely on its presence.
    command_ != nullptr ? object.Text("command", command_->name) : object.Null("command");
    // The order of the keys here (command, exitStatus, the command's fields, warnings, error) is
    // the order the JSON schema lists.
    object.Number("exitStatus", status).Merge(fields_);
    if (!warnings_.empty()) object.Raw("warnings", JsonTextArray(warnings_));
    if (!error_.empty()) object.Raw("error", error_);
    std::printf("%s\n", object.Json().c_str());
    return status;
}

}  // namespace kxload
