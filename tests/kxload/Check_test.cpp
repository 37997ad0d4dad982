// kxload check, run as a program: output, exit status and messages.
#include <gtest/gtest.h>

#include <string>

#include "tests/kxload/KxloadRun.h"

namespace {

using kxloadtest::KxloadTest;
using kxloadtest::Outcome;

// The segment record sets a base of 0x10000, so the four data bytes at offset 0x0010 land at
// 0x10010 to 0x10013, which is the min 65552 and max 65555 the tests below expect.
const std::string kExample = ":020000021000EC\r\n:0400100001020304E2\r\n:00000001FF\r\n";

// Every image is written as image.hex in the fixture's directory; the returned path is what kxload
// gets and what the JSON echoes back as "file".
class KxloadCheck : public KxloadTest {
protected:
    std::string File(const std::string& content) { return dir.Write("image.hex", content); }
};

TEST_F(KxloadCheck, JsonForEachOutcome) {
    // min, max, size and byteCount are shared by every case whose file parses; only the fit and
    // error fields differ.
    const std::string image = R"("image": {"min": 65552, "max": 65555, "size": 4, "byteCount": 4})";
    // Layouts are six hex addresses F1S,F1E,F2S,F2E,RS,RE. Flash 1 at 10010..10013 holds the image
    // exactly, flash 2 ending at 10012 is one byte short, and all zeros gives no block where the
    // image starts. Option order and the "=" and 0x spellings vary to show they parse alike.
    const struct {
        const char* name;
        std::string content;
        std::vector<std::string> options;
        // 0 for a fit or when no layout is given, 1 when the image fits no block, 2 when the file
        // itself cannot be read.
        int status;
        std::string fields;  // after "file"
    } cases[] = {
        {"no layout", kExample, {"--json"}, 0, image},
        {"fits flash 1", kExample, {"--json", "--layout", "10010,10013,0,0,0,0"}, 0,
         image + R"(, "block": "flash1", "fitMessage": "Program for FLASH-1 Memory")"},
        {"fits ram, 0x prefix", kExample, {"--layout=0x0,0xF,0x20,0x2F,0x10010,0x1FFFF", "--json"}, 0,
         image + R"(, "block": "ram", "fitMessage": "Program for RAM Memory")"},
        {"too big", kExample, {"--layout", "0,0,10010,10012,0,0", "--json"}, 1,
         image + R"(, "block": null, "fitMessage": "Program too big for FLASH-2 Memory", )"
                 R"("error": {"message": "Program too big for FLASH-2 Memory"})"},
        {"wrong start", kExample, {"--json", "--layout", "0,0,0,0,0,0"}, 1,
         image + R"(, "block": null, "fitMessage": "Wrong START address!   ", )"
                 R"("error": {"message": "Wrong START address!   "})"},
        {"checksum", ":0400100001020304E3\n", {"--json"}, 2,
         R"("error": {"message": "KxLoaderDlg/2518 - FEHLER: Checksumme stimmt nicht. Soll: E3  Ist: E2"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = File(c.content);
        std::vector<std::string> args{"check", file};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // FILE comes first after check and the options follow it, so each case's options keep
        // their own order.
        Outcome run = Run(args);
        EXPECT_EQ(run.status, c.status);
        // The whole line is compared, so field order, spacing, the trailing blanks kept in the
        // messages and the final newline are all fixed.
        EXPECT_EQ(run.out, "{\"command\": \"check\", \"exitStatus\": " + std::to_string(c.status) + ", \"file\": \"" +
                               file + "\", " + c.fields + "}\n");
    }
}

TEST_F(KxloadCheck, TextOutput) {
    // The text form prints min and max in hex and size and byteCount in decimal.
    Outcome run = Run({"check", File(kExample), "--layout", "10010,10013,0,0,0,0"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "min:       0x10010\nmax:       0x10013\nsize:      4\nbyteCount: 4\n"
              "block:     flash1\nmessage:   Program for FLASH-1 Memory\n");
    EXPECT_EQ(run.err, "");

    // A failed fit still prints the full report on stdout and repeats the message on stderr after
    // the "kxload: " prefix.
    Outcome wrong = Run({"check", File(kExample), "--layout", "0,0,0,0,0,0"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_TRUE(wrong.out.ends_with("block:     none\nmessage:   Wrong START address!   \n")) << wrong.out;
    EXPECT_EQ(wrong.err, "kxload: Wrong START address!   \n");
}

TEST_F(KxloadCheck, UnreadableFileMessagesInUtf8OnStandardError) {
    Outcome run = Run({"check", dir.Path("missing.hex"), "--json"});
    EXPECT_EQ(run.status, 2);
    // The open error spans two lines; on stderr it stays two lines, while inside the JSON message
    // the line break is escaped as \n.
    EXPECT_EQ(run.err,
              "kxload: KxLoaderDlg/2064 - FEHLER beim \u00D6ffnen der Datei: 2\n"
              "Fehler bei der Speicherverwaltung - ung\u00FCltiger Zeiger\n");
    EXPECT_NE(run.out.find("\"message\": \"KxLoaderDlg/2064 - FEHLER beim \u00D6ffnen der Datei: 2\\nFehler"),
              std::string::npos)
        << run.out;
}

// After "--" a name that starts with "-" is a file, not an option.
TEST_F(KxloadCheck, FileNamedLikeAnOption) {
    Outcome run = Run({"check", "--", "-no-such.hex"});
    EXPECT_EQ(run.status, 2);
    // Exit 2 with the open error shows the name reached the file reader rather than the option
    // parser; only the first line is checked.
    EXPECT_TRUE(run.err.starts_with("kxload: KxLoaderDlg/2064 - FEHLER beim \u00D6ffnen der Datei: 2\n")) << run.err;
}

TEST_F(KxloadCheck, FirmwareWarningIsNotRead) {
    // Reading stops at the warning: exit 2 and nothing on stdout, not even a partial report.
    Outcome run = Run({"check", File(":02000004000CEE\n:010000005AA5\n")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("nicht \u00FCberschrieben werden, der Download ist daher nicht m\u00F6glich!"),
              std::string::npos);
}

TEST_F(KxloadCheck, WrongArgumentsSayWhatIsWrong) {
    const std::string file = File(kExample);
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"check"}, "kxload: missing FILE\n"},
        {{"check", file, "--layout", "1,2,3,4,5"}, "kxload: --layout wants six hexadecimal addresses, not '1,2,3,4,5'\n"},
        {{"check", file, "--layout", "1,2,3,4,5,6,7"}, "not '1,2,3,4,5,6,7'"},
        {{"check", file, "--layout", "1,2,3,4,5,G"}, "not '1,2,3,4,5,G'"},
        {{"check", file, "--layout", "1,2,3,4,5,123456789"}, "not '1,2,3,4,5,123456789'"},
        {{"check", file, "--layout"}, "kxload: '--layout' needs a value: F1S,F1E,F2S,F2E,RS,RE\n"},
        {{"check", file, file}, "kxload: unexpected argument '" + file + "'\n"},
        {{"check", file, "--bogus"}, "kxload: unknown option '--bogus'\n"},
        {{"check", file, "--json=yes"}, "kxload: '--json' takes no value\n"},
    };
    // Every bad argument exits 2 with nothing on stdout, the reason on stderr and then the usage;
    // five or seven fields, a G and nine hex digits all fail under the same six-address rule.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        Outcome run = Run(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("usage: kxload check FILE [--layout F1S,F1E,F2S,F2E,RS,RE] [--json]\n"
                               "(kxload check --help tells more)\n"),
                  std::string::npos)
            << run.err;
    }
}

}  // namespace
