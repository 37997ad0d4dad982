/*
 * Fills in and renders a BoxResult. The failure setters store the message and exit status, and
 * BoxResultJson builds the object that both the JSON output and the log use.
 */
#include "tools/kxload/boxes/BoxResult.h"

#include "tools/kxload/Commands.h"
#include "tools/kxload/Options.h"
#include "tools/kxload/output/Report.h"

namespace kxload {

// Any status above 128, such as 130, reads as stopped; any other status that is not success reads
// as failed.
const char* BoxResult::ResultWord() const {
    if (status == kSuccessStatus) return "ok";
    return status > 128 ? "stopped" : "failed";
}

void BoxResult::Fail(const std::string& why, int exitStatus) {
    message = why;
    status = exitStatus;
}

// Fail runs first, and then the library's details and raw code are kept. A code meaning the box no
// longer answers maps to kNoDeviceStatus, any other to kFailedStatus.
void BoxResult::FailInLibrary(const char* function, uint32_t code) {
    Fail(LibraryFailureMessage(function, code), IsNoAnswerCode(code) ? kNoDeviceStatus : kFailedStatus);
    errorDetails = LibraryFailureDetails(function, code);
    this->code = code;
}

JsonObject BoxResultJson(const BoxResult& result) {
    JsonObject object;
    object.Text("device", result.device);
    // With an identity, its fields stand for the box; the link alone is written only for a box
    // that was never opened.
    if (result.identity) {
        result.identity->AddTo(object);
    } else {
        object.Text("link", result.link);
    }
    if (result.block) {
        object.Text("block", MemoryBlockWord(*result.block))
            .Number("mode", result.mode)
            .Text("programName", result.programName)
            .Number("blocks", result.blocks);
    }
    if (result.milliseconds) object.Number("milliseconds", *result.milliseconds);
    if (result.verifyMilliseconds) object.Number("verifyMilliseconds", *result.verifyMilliseconds);
    if (result.verified) object.Bool("verified", *result.verified);
    if (result.mismatchAddress) object.Number("mismatchAddress", *result.mismatchAddress);
    object.Text("result", result.ResultWord());
    // The error object appears only after a failure: the message, merged with any library details.
    if (result.status != kSuccessStatus) {
        object.Object("error", JsonObject().Text("message", result.message).Merge(result.errorDetails));
    }
    return object;
}

std::string ShownSerial(const BoxResult& result) {
    return result.identity && !result.identity->serial.empty() ? result.identity->serial : "-";
}

}  // namespace kxload
