// One box's part in a download to many boxes (download --all, station): which
// box it is and how its download went, as the table, the JSON and the log
// show it.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "tools/kxload/Device.h"
#include "tools/kxload/output/Json.h"

namespace kxload {

struct BoxResult {
    std::string device;  // as -d names it: COM1, usb:12AB34CD
    std::string link;    // serial, usb, radio
    std::optional<DeviceIdentity> identity;  // once the box was opened
    std::optional<uint32_t> block;
    uint32_t mode = 0;
    std::string programName;  // UTF-8
    uint32_t blocks = 0;
    std::optional<int64_t> milliseconds;  // of the download
    std::optional<bool> verified;
    std::optional<uint32_t> mismatchAddress;
    std::optional<int64_t> verifyMilliseconds;
    int status = 0;           // what "kxload download -d DEV" would exit with for this box alone
    std::string message;      // the failure in words; "" after success
    JsonObject errorDetails;  // function, code, name, text when a library call failed
    uint32_t code = 0;        // the code of that call
    std::chrono::system_clock::time_point finished;

    // "ok", "failed", or "stopped" (by a stop request).
    const char* ResultWord() const;
    void Fail(const std::string& why, int exitStatus);
    // As kxload would exit after this call failed: 3 when the box does not
    // answer (any more), else 1.
    void FailInLibrary(const char* function, uint32_t code);
};

// The box's object in the "boxes" array: device, link, the identity fields,
// the download's fields, "result", and "error" after a failure.
JsonObject BoxResultJson(const BoxResult& result);

// The serial number the table shows: the box's, or "-" before it was opened.
std::string ShownSerial(const BoxResult& result);

}  // namespace kxload
