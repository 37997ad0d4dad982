// kxload check, run as a program: output, exit status and messages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
         R"({"exitStatus": 0, "min": 65552, "max": 65555, "size": 4, "byteCount": 4, "block": -1, "message": ""})"},
        {"fits flash 1", kExample, "--json --layout 10010,10013,0,0,0,0", 0,
         R"({"exitStatus": 0, "min": 65552, "max": 65555, "size": 4, "byteCount": 4, "block": 0, "message": "Program for FLASH-1 Memory"})"},
        {"fits ram, 0x prefix", kExample, "--layout=0x0,0xF,0x20,0x2F,0x10010,0x1FFFF --json", 0,
         R"({"exitStatus": 0, "min": 65552, "max": 65555, "size": 4, "byteCount": 4, "block": 2, "message": "Program for RAM Memory"})"},
        {"too big", kExample, "--layout 0,0,10010,10012,0,0 --json", 1,
         R"({"exitStatus": 1, "min": 65552, "max": 65555, "size": 4, "byteCount": 4, "block": -1, "message": "Program too big for FLASH-2 Memory"})"},
        {"wrong start", kExample, "--json --layout 0,0,0,0,0,0", 1,
         R"({"exitStatus": 1, "min": 65552, "max": 65555, "size": 4, "byteCount": 4, "block": -1, "message": "Wrong START address!   "})"},
        {"checksum", ":0400100001020304E3\n", "--json", 2,
         R"({"exitStatus": 2, "min": 16, "max": 19, "size": 0, "byteCount": 4, "block": -1, "message": "KxLoaderDlg/2518 - FEHLER: Checksumme stimmt nicht. Soll: E3  Ist: E2"})"},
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
    EXPECT_NE(run.out.find("\"exitStatus\": 2, "), std::string::npos) << run.out;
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

// Formerly "min 0xFFFFFFFF, max 0x0, size 2" and exit 0.
TEST_F(KxloadCheck, FileWithoutDataIsNotRead) {
    const std::string fifo = File("") + "-fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {File(":00000001FF\r\n"), File(""), std::string("/dev/zero"), fifo}) {
        SCOPED_TRACE(path);
        Outcome run = Kxload("check '" + path + "'");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "FEHLER\nDie Datei enth\u00E4lt keine Daten: kein Datensatz, nichts zum Download.\n\n"
                  "ERROR\nThe file holds no data: not a single data record, nothing to download.\n");
        run = Kxload("check '" + path + "' --json --layout 0,0,0,0,0,0");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out.rfind("{\"exitStatus\": 2, \"min\": 4294967295, \"max\": 0, \"size\": 0, ", 0), 0u)
            << run.out;
    }
}

TEST_F(KxloadCheck, FileLargerThanAnyImageIsRefusedUnread) {
    const std::string path = File(":00000001FF\r\n");
    ASSERT_EQ(::truncate(path.c_str(), off_t{64} * 1024 * 1024 + 1), 0);
    Outcome run = Kxload("check '" + path + "'");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("The file is larger than 64 MiB"), std::string::npos) << run.err;
}

// GNU objcopy of an object file that was never linked puts every section at
// address 0: the data section overwrites the start of the code.
TEST_F(KxloadCheck, OverlappingRecordsAreReadWithAWarning) {
    const std::string source = File(".text\n.fill 48,1,0x11\n.data\n.fill 16,1,0x22\n");
    const std::string hex = source + ".ihx";
    ASSERT_EQ(std::system(("as -o '" + source + ".o' '" + source + "' && objcopy -O ihex '" + source + ".o' '" + hex +
                           "'")
                              .c_str()),
              0);
    Outcome run = Kxload("check '" + hex + "' --layout 0,2F,0,0,0,0");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "min:       0x0\nmax:       0x2F\nsize:      48\nbyteCount: 64\n"
              "block:     0\nmessage:   Program for FLASH-1 Memory\n");
    EXPECT_EQ(run.err,
              "kxload: warning: records overlap: 16 bytes written twice (the later record wins), the lowest at "
              "0x000000\n");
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
