// kxload check, run as a program: output, exit status and messages.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/TempDir.h"

namespace {

const std::string kExample = ":020000021000EC\r\n:0400100001020304E2\r\n:00000001FF\r\n";

struct Outcome {
    int status;
    std::string out, err;
};

class KxloadCheck : public ::testing::Test {
protected:
    std::string File(const std::string& content) { return dir_.Write("image.hex", content); }

    Outcome Kxload(const std::string& arguments) {
        std::string out = dir_.Path("out"), err = dir_.Path("err");
        std::string command = std::string("'") + KXLOAD_PATH + "' " + arguments + " >'" + out + "' 2>'" + err + "'";
        int raw = std::system(command.c_str());
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
    }

private:
    static std::string Slurp(const std::string& path) {
        std::ostringstream text;
        text << std::ifstream(path, std::ios::binary).rdbuf();
        return text.str();
    }
    TempDir dir_;
};

TEST_F(KxloadCheck, JsonForEachOutcome) {
    const struct {
        const char* name;
        std::string content;
        std::string options;
        int status;
        std::string json;
    } cases[] = {
        {"no layout", kExample, "--json", 0,
         R"({"min": 65552, "max": 65555, "size": 4, "byteCount": 4, "block": -1, "message": ""})"},
        {"fits flash 1", kExample, "--json --layout 10010,10013,0,0,0,0", 0,
         R"({"min": 65552, "max": 65555, "size": 4, "byteCount": 4, "block": 0, "message": "Program for FLASH-1 Memory"})"},
        {"fits ram, 0x prefix", kExample, "--layout=0x0,0xF,0x20,0x2F,0x10010,0x1FFFF --json", 0,
         R"({"min": 65552, "max": 65555, "size": 4, "byteCount": 4, "block": 2, "message": "Program for RAM Memory"})"},
        {"too big", kExample, "--layout 0,0,10010,10012,0,0 --json", 1,
         R"({"min": 65552, "max": 65555, "size": 4, "byteCount": 4, "block": -1, "message": "Program too big for FLASH-2 Memory"})"},
        {"wrong start", kExample, "--json --layout 0,0,0,0,0,0", 1,
         R"({"min": 65552, "max": 65555, "size": 4, "byteCount": 4, "block": -1, "message": "Wrong START address!   "})"},
        {"checksum", ":0400100001020304E3\n", "--json", 2,
         R"({"min": 16, "max": 19, "size": 0, "byteCount": 4, "block": -1, "message": "KxLoaderDlg/2518 - FEHLER: Checksumme stimmt nicht. Soll: E3  Ist: E2"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome run = Kxload("check '" + File(c.content) + "' " + c.options);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, c.json + "\n");
    }
}

TEST_F(KxloadCheck, TextOutput) {
    Outcome run = Kxload("check '" + File(kExample) + "' --layout 10010,10013,0,0,0,0");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "min:       0x10010\nmax:       0x10013\nsize:      4\nbyteCount: 4\n"
              "block:     0\nmessage:   Program for FLASH-1 Memory\n");
    EXPECT_EQ(run.err, "");
}

TEST_F(KxloadCheck, UnreadableFileMessagesInUtf8OnStandardError) {
    Outcome run = Kxload("check '" + File("") + ".missing' --json");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "KxLoaderDlg/2064 - FEHLER beim \u00D6ffnen der Datei: 2\n"
              "Fehler bei der Speicherverwaltung - ung\u00FCltiger Zeiger\n");
    EXPECT_NE(run.out.find("\"message\": \"KxLoaderDlg/2064 - FEHLER beim \u00D6ffnen der Datei: 2\\nFehler"),
              std::string::npos)
        << run.out;
}

TEST_F(KxloadCheck, FirmwareWarningIsNotRead) {
    Outcome run = Kxload("check '" + File(":02000004000CEE\n:010000005AA5\n") + "'");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("nicht \u00FCberschrieben werden, der Download ist daher nicht m\u00F6glich!"),
              std::string::npos);
}

TEST_F(KxloadCheck, WrongArgumentsShowUsage) {
    const std::string file = File(kExample);
    for (const std::string& arguments :
         {std::string(""), std::string("check"), std::string("nosuch"), "check '" + file + "' --layout 1,2,3,4,5",
          "check '" + file + "' --layout 1,2,3,4,5,6,7", "check '" + file + "' --layout 1,2,3,4,5,G",
          "check '" + file + "' --layout 1,2,3,4,5,123456789", "check '" + file + "' --layout",
          "check '" + file + "' '" + file + "'", "check '" + file + "' --bogus"}) {
        SCOPED_TRACE(arguments);
        Outcome run = Kxload(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("kxload check FILE [--layout F1S,F1E,F2S,F2E,RS,RE] [--json]"), std::string::npos);
    }
}

}  // namespace
