// kxload download --all: every box that answers (serial, USB and radio boxes
// of the virtual box and the simulated driver) at once, the choice by --only
// and -d, the table, the JSON, the exit statuses, a refusing box, a box lost
// in the middle, Ctrl-C, and the --log lines.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/kxload/KxloadRun.h"
#include "tools/kxload/boxes/Sha256.h"
#include "tools/kxload/platform/LogFile.h"

namespace {

using kxloadtest::KxloadTest;
using kxloadtest::Outcome;
using kxloadtest::Pattern;

constexpr uint32_t kFlash2 = 0x50000;

// The simulated driver's default Tavo Interfaces: on USB, and by radio.
const std::vector<std::string> kUsbBoxes = {"usb:12AB34CD", "usb:12AB0303", "usb:12AB0505"};

class KxloadAll : public KxloadTest {
protected:
    // Both ends of every silent pty pair stay open until the fixture ends, so those ports keep
    // existing for every run in a test.
    ~KxloadAll() override {
        for (int fd : silentPorts_) close(fd);
    }

    // A virtual box on COM<port>.
    kxsim::VirtualBox& BoxOn(unsigned port, unsigned baud = 0) {
        // Each box lives on the heap behind a unique_ptr, so the reference returned below stays
        // valid when boxes_ grows and reallocates.
        boxes_.push_back(std::make_unique<kxsim::VirtualBoxPty>(kxsim::MakeDemoBox(), baud));
        // Pointing KXLIB_COM<port> in env at the pty's slave path is what makes kxload see this
        // box as COM<port>.
        env["KXLIB_COM" + std::to_string(port)] = boxes_.back()->SlavePath();
        return boxes_.back()->Box();
    }

    // A port that exists and where nothing answers.
    void SilentPortOn(unsigned port) {
        // Nothing ever reads or writes the master end, so a probe of this port gets no answer, and
        // an --all run tries it and leaves it out.
        int master = -1, slave = -1;
        char name[256];
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        silentPorts_.push_back(master);
        silentPorts_.push_back(slave);
        env["KXLIB_COM" + std::to_string(port)] = name;
    }

    // The "device" of each of the JSON's boxes, in order.
    static std::vector<std::string> Devices(const std::string& json) {
        std::vector<std::string> devices;
        const std::string key = "{\"device\": \"";
        // Matching the opening brace with the key finds only the keys that open a box's own
        // object, in output order. Searching on from at + 1 moves past each match.
        for (size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
            const size_t start = at + key.size();
            const size_t end = json.find('"', start);
            // A value with no closing quote ends the scan and keeps the devices already found.
            if (end == std::string::npos) break;
            devices.push_back(json.substr(start, end - start));
        }
        return devices;
    }

    static size_t Count(const std::string& text, const std::string& what) {
        size_t count = 0;
        // Restarting at at + 1 rather than past the whole match counts overlapping matches too:
        // "aa" is found twice in "aaa".
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
        return count;
    }

    void ExpectStored(kxsim::VirtualBox& box, const std::vector<uint8_t>& image) {
        std::vector<uint8_t> padded = image;
        // Rounds up to whole 128-byte blocks padded with 0x00. For example, 1500 bytes become 12
        // blocks, which is 1536 bytes, and the last 36 of them are zeros.
        padded.resize((image.size() + 127) / 128 * 128, 0x00);
        EXPECT_TRUE(box.PeekRange(kFlash2, padded.size()) == padded);
    }

    std::vector<std::unique_ptr<kxsim::VirtualBoxPty>> boxes_;
    std::vector<int> silentPorts_;
};

TEST_F(KxloadAll, EveryBoxThatAnswersGetsTheImage) {
    kxsim::VirtualBox& first = BoxOn(1);
    kxsim::VirtualBox& second = BoxOn(2);
    SilentPortOn(3);  // tried, left out; COM4's path does not exist
    const std::vector<uint8_t> image = Pattern(1500);
    const std::string file = HexFile("fleet.hex", kFlash2, image);

    // Five boxes take part: the two virtual COM boxes and the three boxes the simulated driver
    // offers by default. Each is downloaded and verified.
    Outcome run = Run({"download", file, "--all", "--verify", "--name", "Fleet", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    // Serial boxes come first, then the USB and radio boxes in kUsbBoxes order.
    std::vector<std::string> expected = {"COM1", "COM2"};
    expected.insert(expected.end(), kUsbBoxes.begin(), kUsbBoxes.end());
    EXPECT_EQ(Devices(run.out), expected) << run.out;
    EXPECT_EQ(Count(run.out, "\"result\": \"ok\""), 5u) << run.out;
    EXPECT_EQ(Count(run.out, "\"verified\": true"), 5u) << run.out;
    // One of the driver's boxes is reached by radio, and its JSON entry names that link, its type
    // and its device name.
    EXPECT_NE(run.out.find("\"link\": \"radio\", \"type\": 80, \"deviceName\": \"Tavo Interface (RF:3)\""),
              std::string::npos)
        << run.out;
    for (kxsim::VirtualBox* box : {&first, &second}) {
        ExpectStored(*box, image);
        // An image at kFlash2 lands in program slot 1, and --name sets that slot's name.
        EXPECT_EQ(box->Program(1).NameText(), "Fleet");
    }

    // For people: a table, a line a box.
    Outcome text = Run({"download", file, "--all", "--only", "com"});
    EXPECT_EQ(text.status, 0) << text.err;
    // Both COM boxes come from MakeDemoBox, so both report the same serial, 12AB34CD.
    EXPECT_TRUE(text.out.starts_with("BOX   LINK    SERIAL    RESULT       TIME\n"
                                     "COM1  serial  12AB34CD  ok          "))
        << text.out;
    EXPECT_NE(text.out.find("\nCOM2  serial  12AB34CD  ok          "), std::string::npos) << text.out;
    // Three newlines means the header and the two COM rows, and nothing more.
    EXPECT_EQ(Count(text.out, "\n"), 3u) << text.out;
}

TEST_F(KxloadAll, OnlyAndDevicesChooseTheBoxes) {
    BoxOn(1);
    BoxOn(2);
    const std::string file = HexFile("a.hex", kFlash2, Pattern(300));
    // --only keeps the links it names: com, usb, rf, or several joined by commas. -d names boxes
    // one by one and, together with --all and --only, narrows the choice further. A device is
    // reported as spelled on the command line. A box named twice, COM1 and then com1, is
    // downloaded once, under its first spelling.
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> devices;
    } cases[] = {
        {{"--all", "--only", "com"}, {"COM1", "COM2"}},
        {{"--all", "--only", "usb"}, {"usb:12AB34CD"}},
        {{"--all", "--only", "rf"}, {"usb:12AB0303", "usb:12AB0505"}},
        {{"--all", "--only", "com,rf", "-d", "COM2", "-d", "usb:12ab0505"}, {"COM2", "usb:12ab0505"}},
        {{"-d", "usb:0", "-d", "COM1", "-d", "com1"}, {"usb:0", "COM1"}},  // one box named twice: once
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options[1]);
        // --quiet keeps progress off stderr, and the JSON on stdout lists the chosen boxes in
        // order.
        std::vector<std::string> args{"download", file, "--json", "--quiet"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Outcome run = Run(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Devices(run.out), c.devices) << run.out;
    }
}

// Every box gets its try; the run fails when one failed, and says which.
TEST_F(KxloadAll, BoxesThatFailAreNamedAndFailTheRun) {
    // COM1 is the only box that can succeed. The other three each fail a different way.
    BoxOn(1);
    kxsim::VirtualBox& busy = BoxOn(2);
    // A box running program 0 refuses the whole download.
    busy.SetRunning(0);
    kxsim::VirtualBox& lost = BoxOn(3);
    // The first DownloadBlock goes through, and the second finds the box gone in the middle of the
    // download.
    lost.AddFaults(kxsim::BoxCommand::DownloadBlock, {kxsim::Fault::None(), kxsim::Fault::Vanish()});
    const std::string file = HexFile("a.hex", kFlash2, Pattern(1000));

    // usb:DEADBEEF matches no USB device. With the three COM boxes that makes four tries: one ok
    // and three failed, so the exit status is 1.
    Outcome run = Run({"download", file, "-d", "COM1", "-d", "COM2", "-d", "COM3", "-d", "usb:DEADBEEF", "--json"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Count(run.out, "\"result\": \"ok\""), 1u) << run.out;
    EXPECT_EQ(Count(run.out, "\"result\": \"failed\""), 3u) << run.out;
    EXPECT_NE(run.out.find("\"name\": \"KXLIB_INFO_PROGRAM_0_IS_RUNNING\""), std::string::npos) << run.out;
    // Each error on stderr is prefixed with its box's device name.
    EXPECT_NE(run.err.find("kxload: COM2: DownloadKxProgramEx: KXLIB_INFO_PROGRAM_0_IS_RUNNING (0xE0001600)"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("kxload: COM3: DownloadKxProgramEx: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("kxload: usb:DEADBEEF: no USB device with serial number DEADBEEF"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("kxload: 3 of 4 boxes failed"), std::string::npos) << run.err;
    // The refusing box ends with no program in slot 1.
    EXPECT_EQ(busy.Program(1).present, false);

    // The table carries the failure too: a failed row for COM2, plus the error text ended by a
    // newline.
    Outcome table = Run({"download", file, "-d", "COM1", "-d", "COM2"});
    EXPECT_EQ(table.status, 1);
    EXPECT_NE(table.out.find("COM2  serial  12AB34CD  failed    "), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("DownloadKxProgramEx: KXLIB_INFO_PROGRAM_0_IS_RUNNING (0xE0001600)\n"),
              std::string::npos)
        << table.out;
}

TEST_F(KxloadAll, RefusalsNameTheProblem) {
    const std::string file = HexFile("a.hex", kFlash2, Pattern(100));
    // Exit status 2 covers command-line and log-file problems. Status 3 means nothing answers;
    // here that is because the fixture set up no COM box at all.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"--all", "--only", "tcp"}, 2, "--only takes com, usb or rf (or several, joined by commas), not 'tcp'"},
        {{"--all", "-d", "COM9"}, 2, "'COM9' names no device"},
        {{"-d", "COM1", "--log", "x.log"}, 2, "--only and --log go with --all"},
        {{"--all", "--log", "/nonexistent/dir/x.log"}, 2, "cannot log to /nonexistent/dir/x.log: "},
        {{"--all", "--only", "com"}, 3, "no box answers"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        std::vector<std::string> args{"download", file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Outcome run = Run(args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

// Ctrl-C stops every download after its current block; the boxes then hold
// no valid program, and the table and the exit status say so.
TEST_F(KxloadAll, CtrlCStopsEveryBoxAfterItsBlock) {
    // 38400 baud slows the serial link, so both 20000-byte downloads are still running when the
    // signal arrives.
    kxsim::VirtualBox& first = BoxOn(1, 38400);
    kxsim::VirtualBox& second = BoxOn(2, 38400);
    const std::string file = HexFile("big.hex", kFlash2, Pattern(20000));
    kxloadtest::Started started = Start({"download", file, "--all", "--only", "com", "--json"});
    // Each box must have received 600 bytes, so both downloads are under way before the SIGINT.
    for (kxsim::VirtualBox* box : {&first, &second}) ASSERT_TRUE(box->WaitForSerialBytes(600, std::chrono::seconds(30)));
    kill(started.pid, SIGINT);
    Outcome run = started.Wait();
    // 130 is 128 plus SIGINT's number, 2, which is what a shell reports for a process ended by
    // SIGINT.
    EXPECT_EQ(run.status, 130);
    EXPECT_EQ(Count(run.out, "\"result\": \"stopped\""), 2u) << run.out;
    EXPECT_NE(run.out.find("\"signal\": \"SIGINT\""), std::string::npos) << run.out;
    // Both downloads stopped part-way, so neither box keeps a valid program.
    for (kxsim::VirtualBox* box : {&first, &second}) EXPECT_FALSE(box->Program(1).present);
}

TEST_F(KxloadAll, LogHasAWholeLinePerBoxAndAttempt) {
    BoxOn(1);
    // COM2 runs program 1 and refuses, so every attempt exits 1.
    BoxOn(2).SetRunning(1);
    const std::string file = HexFile("logged.hex", kFlash2, Pattern(700));
    const std::string log = dir.Path("flashed.log");
    for (int attempt = 0; attempt < 2; ++attempt) {
        // "com,usb" selects three boxes: COM1, COM2 and the one USB-linked box. Each attempt
        // appends one line per box to the same log.
        Outcome run = Run({"download", file, "--all", "--only", "com,usb", "--verify", "--log", log, "--quiet"});
        EXPECT_EQ(run.status, 1) << run.err;
    }
    const std::string lines = kxloadtest::Slurp(log);
    // The log ends with six lines: three boxes over two attempts.
    EXPECT_EQ(Count(lines, "\n"), 6u) << lines;  // 3 boxes, 2 attempts
    // JsonFaults is expected to find nothing to report in any of the log's lines.
    EXPECT_EQ(kxloadtest::JsonFaults({log}, true), "");
    // The digest of the hex file itself must appear in every line.
    const std::string sha256 = *kxload::FileSha256(file);
    EXPECT_EQ(Count(lines, "\"sha256\": \"" + sha256 + "\""), 6u);
    EXPECT_EQ(Count(lines, "\"device\": \"COM2\", \"link\": \"serial\", \"type\": 70"), 2u) << lines;
    EXPECT_EQ(Count(lines, "\"name\": \"KXLIB_INFO_PROGRAM_1_IS_RUNNING\""), 2u) << lines;
    // Four ok lines: COM1 and the USB box, in each of the two attempts.
    EXPECT_EQ(Count(lines, "\"verified\": true, \"result\": \"ok\""), 4u) << lines;
    // Without --name, the program name is the file's name.
    EXPECT_EQ(Count(lines, "\"programName\": \"logged.hex\""), 6u) << lines;
}

// Two programs log to one file at once: every line stays whole.
TEST_F(KxloadAll, TwoWritersShareALog) {
    // Two kxload processes, each on its own box, append to the same log at the same time, for
    // three rounds.
    BoxOn(1);
    BoxOn(2);
    const std::string file = HexFile("a.hex", kFlash2, Pattern(500));
    const std::string log = dir.Path("shared.log");
    for (int round = 0; round < 3; ++round) {
        kxloadtest::Started one = Start({"download", file, "--all", "-d", "COM1", "--log", log});
        kxloadtest::Started two = Start({"download", file, "--all", "-d", "COM2", "--log", log});
        EXPECT_EQ(one.Wait().status, 0);
        EXPECT_EQ(two.Wait().status, 0);
    }
    // One line per process per round: 2 × 3 = 6.
    EXPECT_EQ(Count(kxloadtest::Slurp(log), "\n"), 6u);
    EXPECT_EQ(kxloadtest::JsonFaults({log}, true), "");
}

// The log's own append: lines that many threads append at once stay whole.
TEST(KxloadLogFile, LinesAppendedAtOnceStayWhole) {
    TempDir dir;
    const std::string path = dir.Path("threads.log");
    std::vector<std::future<std::string>> writers;
    // Eight threads each append 100 lines of 3000 copies of one letter, 'a' to 'h'. A line with
    // two letters in it, or of another length, would show that two appends interleaved.
    for (int t = 0; t < 8; ++t) {
        writers.push_back(std::async(std::launch::async, [&path, t] {
            const std::string line(3000, static_cast<char>('a' + t));
            std::string trouble;
            // A non-empty return from AppendWholeLine is error text. Each thread stops at the
            // first one and returns it, so an empty result means all 100 appends went through.
            for (int i = 0; i < 100 && trouble.empty(); ++i) trouble = kxload::AppendWholeLine(path, line);
            return trouble;
        }));
    }
    for (auto& writer : writers) EXPECT_EQ(writer.get(), "");
    std::istringstream lines(kxloadtest::Slurp(path));
    size_t count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        ASSERT_EQ(line.size(), 3000u);
        EXPECT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "line " << count << " is mixed";
    }
    // 8 threads × 100 lines each.
    EXPECT_EQ(count, 800u);
}

TEST(KxloadLogFile, Sha256AgreesWithSha256sum) {
    TempDir dir;
    // 55, 56 and 64 bytes sit at SHA-256's padding edges. 55 bytes is the longest message whose
    // padding still fits one 64-byte block, 56 needs a second block, and 64 fills one exactly. 0
    // and 100000 cover empty input and input of many blocks.
    for (size_t size : {size_t{0}, size_t{55}, size_t{56}, size_t{64}, size_t{100000}}) {
        std::string bytes(size, '\0');
        // Byte i is i*31 + 7 cut to a char. Because 31 is odd, this pattern repeats only every 256
        // bytes.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 + 7);
        const std::string path = dir.Write("f" + std::to_string(size), bytes);
        FILE* pipe = popen(("sha256sum '" + path + "'").c_str(), "r");
        // Zero-filled, with room for 64 hex digits plus the terminating NUL, so it compares as a C
        // string.
        char digest[65] = {};
        ASSERT_EQ(fread(digest, 1, 64, pipe), 64u);
        pclose(pipe);
        // value_or("") turns a missing digest into a plain mismatch instead of an exception.
        EXPECT_EQ(kxload::FileSha256(path).value_or(""), digest) << size;
    }
    // A file that does not exist gives an empty optional.
    EXPECT_FALSE(kxload::FileSha256(dir.Path("missing")));
}

}  // namespace
