// kxload's output pieces on their own: strict UTF-8 decoding, the escapes
// for a terminal, JSON strings, the progress line at every width.
#include <gtest/gtest.h>

#include <string>

#include "tools/kxload/output/Json.h"
#include "tools/kxload/output/Progress.h"
#include "tools/kxload/output/Text.h"

namespace {

using kxload::JsonString;
using kxload::ProgressLine;
using kxload::Shown;
using kxload::Utf8ToCp1252;

struct TextCase {
    const char* what;
    std::string in;
    std::string out;
};

// Overlong forms, surrogates, code points above U+10FFFF and cut-off
// sequences are not UTF-8: each ill-formed part becomes one "?", never a NUL
// or an ASCII character, and the text after it is kept.
TEST(KxloadText, NamesAreDecodedStrictly) {
    const TextCase cases[] = {
        {"plain", "Demo 1", "Demo 1"},
        {"umlaut", "Z\xC3\xA4hler", "Z\xE4hler"},
        {"euro sign", "5 \xE2\x82\xAC", "5 \x80"},
        {"overlong NUL", "abc\xC0\x80" "def", "abc??def"},
        {"overlong quote", "\xE0\x80\xA2quote", "???quote"},
        {"overlong slash in four bytes", "\xF0\x80\x80\xAF", "????"},
        {"surrogate", "a\xED\xA0\x80z", "a???z"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"lead byte F5", "\xF5\x80", "??"},
        {"cut off at the end", "ok\xF0\x9F\x98", "ok?"},
        {"cut off before ASCII", "\xE2\x82x", "?x"},
        {"stray continuation", "\x80x", "?x"},
        {"C1 control, valid UTF-8", "\xC2\x85", "?"},
        {"not in Windows-1252", "\xF0\x9F\x98\x80", "?"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(Utf8ToCp1252(c.in), c.out) << c.what;
}

TEST(KxloadText, ShownEscapesWhatCouldDriveATerminal) {
    const TextCase cases[] = {
        {"retitle and clear", "\x1B]0;owned\x07\x1B[2J", "\\x1b]0;owned\\x07\\x1b[2J"},
        {"forged line", "Demo\nCOM2    serial", "Demo\\x0aCOM2    serial"},
        {"carriage return", "a\rb", "a\\x0db"},
        {"tab and DEL", "a\tb\x7F", "a\\x09b\\x7f"},
        {"C1 control sequence introducer", "\xC2\x9B" "2J", "\\u009b2J"},
        {"right-to-left override", "abc\xE2\x80\xAEgpj.exe", "abc\\u202egpj.exe"},
        {"byte that is no UTF-8", "/dev/pts/\xFF", "/dev/pts/\\xff"},
        {"overlong form", "\xC0\xAF", "\\xc0\\xaf"},
        {"umlauts and backslashes stay", "Z\xC3\xA4hler C:\\box", "Z\xC3\xA4hler C:\\box"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(Shown(c.in), c.out) << c.what;
    EXPECT_EQ(Shown("first\nsecond\x1B", true), "first\nsecond\\x1b") << "kxload's own line ends may stay";
}

TEST(KxloadText, JsonStringsAreAlwaysValidUtf8) {
    const TextCase cases[] = {
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"escape and newline", "\x1B[2J\n", "\"\\u001b[2J\\n\""},
        {"C1 and line separator", "\xC2\x85\xE2\x80\xA8", "\"\\u0085\\u2028\""},
        {"umlaut stays", "Z\xC3\xA4hler", "\"Z\xC3\xA4hler\""},
        {"byte that is no UTF-8", "usb:\xFF", "\"usb:\xEF\xBF\xBD\""},
        {"surrogate", "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"cut off", "x\xE2\x82", "\"x\xEF\xBF\xBD\""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(JsonString(c.in), c.out) << c.what;
}

// At every width the line leaves the last column free, so the terminal never
// wraps it; where there is room it shows everything.
TEST(KxloadProgressLine, NeverReachesTheLastColumn) {
    for (unsigned columns = 1; columns <= 200; ++columns) {
        for (uint32_t done : {0u, 1u, 6143u, 6144u}) {
            const std::string line = ProgressLine("download", done, 6144, 12.5, columns);
            EXPECT_LT(line.size(), columns) << columns << ": " << line;
            EXPECT_TRUE(columns == 1 || !line.empty()) << columns;
        }
    }
    const std::string wide = ProgressLine("verify", 3, 24, 1.0, 0);
    EXPECT_LT(wide.size(), 80u) << "a terminal that does not tell its width is taken for 80 columns";
    EXPECT_EQ(wide, "verify [###...........................] 3/24 blocks  12%  0.4 kB/s  0:07 left");
}

}  // namespace
