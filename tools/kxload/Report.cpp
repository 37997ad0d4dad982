/*
 * Records a command's failures and prints its closing JSON object. Each failure goes to standard
 * error at once, and its JSON form is kept in error_. Finish adds error_ to the object only with
 * --json.
 */
#include "tools/kxload/Report.h"

#include <cstdio>

#include "kxlib/KxLib.h"

namespace kxload {

namespace {

// The second argument of GetKxErrorString: kCodeName asks for the code's name, kCodeText for its
// text.
constexpr uint32_t kCodeName = 0;
constexpr uint32_t kCodeText = 1;

}  // namespace

std::string CodeLabel(uint32_t code) {
    char value[16];
    // Always eight upper-case digits, e.g. code 5 gives "0x00000005".
    std::snprintf(value, sizeof value, "0x%08X", code);
    return Cp1252ToUtf8(GetKxErrorString(code, kCodeName)) + " (" + value + ")";
}

int Report::LibraryFailure(const char* function, uint32_t code, int status) {
    const std::string text = Cp1252ToUtf8(GetKxErrorString(code, kCodeText));
    std::fprintf(stderr, "kxload: %s: %s\n%s\n", function, CodeLabel(code).c_str(), text.c_str());
    // A later failure replaces an earlier one, so only the last reaches the JSON object.
    error_ = JsonObject()
                 .Text("function", function)
                 .Number("code", code)
                 .Text("name", Cp1252ToUtf8(GetKxErrorString(code, kCodeName)))
                 .Text("text", text)
                 .Json();
    return status;
}

int Report::Failure(const std::string& message, int status) {
    std::fprintf(stderr, "kxload: %s\n", message.c_str());
    error_ = JsonObject().Text("message", message).Json();
    return status;
}

int Report::Finish(int status) {
    if (!json_) return status;
    JsonObject object;
    // "exitStatus" comes first, then the command's fields, then "error".
    object.Number("exitStatus", status).Merge(fields_);
    if (!error_.empty()) object.Raw("error", error_);
    std::printf("%s\n", object.Json().c_str());
    return status;
}

}  // namespace kxload
