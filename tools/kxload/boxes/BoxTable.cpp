/*
 * Renders the final results. BoxTable lays out one padded row per box, with the first column as
 * wide as the longest shown device name, and BoxesJson joins the per-box objects from
 * BoxResultJson into one array.
 */
#include "tools/kxload/boxes/BoxTable.h"

#include <algorithm>
#include <cstdio>

#include "tools/kxload/output/Text.h"

namespace kxload {

namespace {

// Adds the download and verify times, so 12345 ms and 2100 ms give "14.4 s". A box with no
// download time shows "-".
std::string Seconds(const BoxResult& result) {
    const int64_t milliseconds = result.milliseconds.value_or(0) + result.verifyMilliseconds.value_or(0);
    if (!result.milliseconds) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(milliseconds) / 1000.0);
    return text;
}

std::string ResultText(const BoxResult& result) {
    if (result.status == 0) return result.verified ? "verified" : "ok";
    return result.ResultWord();
}

// The first line of the failure: the rest went to standard error.
std::string Why(const BoxResult& result) { return result.message.substr(0, result.message.find('\n')); }

}  // namespace

std::string BoxTable(const std::vector<BoxResult>& results) {
    // Starts at 3 so the BOX heading always fits.
    size_t width = 3;
    for (const BoxResult& result : results) width = std::max(width, Shown(result.device).size());
    std::string table = ShownPadded("BOX", width) + "  LINK    SERIAL    RESULT       TIME\n";
    for (const BoxResult& result : results) {
        char columns[128];
        std::snprintf(columns, sizeof columns, "  %-6s  %s  %-8s  %7s", result.link.c_str(),
                      ShownPadded(ShownSerial(result), 8).c_str(), ResultText(result).c_str(),
                      Seconds(result).c_str());
        table += ShownPadded(result.device, width) + columns;
        // Only rows that did not succeed get the first line of their reason after the time.
        if (result.status != 0) table += "  " + Shown(Why(result));
        table += "\n";
    }
    return table;
}

std::string BoxesJson(const std::vector<BoxResult>& results) {
    std::vector<std::string> boxes;
    for (const BoxResult& result : results) boxes.push_back(BoxResultJson(result).Json());
    return JsonArray(boxes);
}

}  // namespace kxload
