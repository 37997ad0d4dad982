/*
 * Builds the table of USB vendor:product ids: the built-in rows, then items from the
 * administrator's file, then items from the environment variable, in that order and with
 * duplicates kept. KxAddUsbIds scans text and cuts each run between separators or '#' into an
 * item. AddItem accepts only two four-digit hex fields joined by a colon and silently drops
 * anything else. A file that cannot be opened reads as empty text and adds nothing.
 */
#include "kxlib/platform/posix/usb/KxUsbIds.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The ids of the box family known to the library, one row each.  Empty until
// the maker's ids are known; packaging/60-kxloader.rules must grant access to
// the same ids (a test compares the two).
constexpr std::array<KxUsbId, 0> kBuiltInIds{};

bool IsSeparator(char c) { return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Exactly four hex digits, so the value always fits 16 bits; "0x12" parses only "0", stops early
// and is refused.
bool ParseHex16(std::string_view text, uint16_t& value) {
    if (text.size() != 4) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size();
}

// "1234:abcd" gives vendor 0x1234, product 0xabcd; "1234:abcd:ef" fails because the product part
// has seven characters.
void AddItem(std::string_view item, std::vector<KxUsbId>& ids) {
    const size_t colon = item.find(':');
    KxUsbId id{};
    if (colon == std::string_view::npos || !ParseHex16(item.substr(0, colon), id.vendor) ||
        !ParseHex16(item.substr(colon + 1), id.product)) {
        return;
    }
    ids.push_back(id);
}

std::string FileText(const char* path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

std::vector<KxUsbId> KxBuiltInUsbIds() {
    return std::vector<KxUsbId>(kBuiltInIds.begin(), kBuiltInIds.end());
}

void KxAddUsbIds(std::string_view text, std::vector<KxUsbId>& ids) {
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '#') {
            // The newline that ends the comment is then skipped as a separator; with no newline,
            // the rest of the text is comment.
            at = text.find('\n', at);
            if (at == std::string_view::npos) return;
            continue;
        }
        if (IsSeparator(text[at])) {
            ++at;
            continue;
        }
        size_t end = at;
        while (end < text.size() && !IsSeparator(text[end]) && text[end] != '#') ++end;
        AddItem(text.substr(at, end - at), ids);
        at = end;
    }
}

std::vector<KxUsbId> KxUsbIdTable() {
    std::vector<KxUsbId> ids = KxBuiltInUsbIds();
    KxAddUsbIds(FileText(kKxUsbIdsFile), ids);
    // getenv gives null when the variable is unset, and then nothing is added.
    if (const char* variable = std::getenv(kKxUsbIdsVariable)) KxAddUsbIds(variable, ids);
    return ids;
}
