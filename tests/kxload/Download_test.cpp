// kxload download: the fit against the box's layout, the download itself on
// each link, --verify, the refusals, the progress output and Ctrl-C.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/kxload/KxloadRun.h"

namespace {

using kxloadtest::KxloadTest;
using kxloadtest::Outcome;
using kxloadtest::Pattern;

constexpr uint32_t kFlash1 = 0x10000;
constexpr uint32_t kFlash2 = 0x50000;
// Last address of Flash 2, inclusive, so Flash 2 holds kFlash2End - kFlash2 + 1 bytes.
constexpr uint32_t kFlash2End = 0x8FFFF;

// Each test starts its one box with StartBox and reaches it through Box().
class KxloadDownload : public KxloadTest {
protected:
    // The box's Flash 2 holds the image and the zero bytes that pad its last block.
    void ExpectStored(uint32_t start, const std::vector<uint8_t>& image) {
        std::vector<uint8_t> padded = image;
        // Rounds up to whole 128-byte blocks with zero padding. For example, 3000 bytes become 24
        // blocks, 3072 bytes.
        padded.resize((image.size() + 127) / 128 * 128, 0x00);
        EXPECT_TRUE(Box().PeekRange(start, padded.size()) == padded);
    }
};

TEST_F(KxloadDownload, SerialDownloadWithVerify) {
    StartBox();
    const std::vector<uint8_t> image = Pattern(3000);
    const std::string file = HexFile("counter.hex", kFlash2, image);
    Outcome run = Run({"download", file, "-d", "COM1", "--name", "Z\u00E4hler", "--verify"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("downloaded 3000 bytes into Flash 2 as \"Z\u00E4hler\" in ")) << run.out;
    EXPECT_TRUE(run.out.ends_with(" s\nverified\n")) << run.out;
    ExpectStored(kFlash2, image);
    EXPECT_EQ(Box().Program(1).NameText(), "Z\xE4hler") << "the name goes to the box in Windows-1252";
    // A Flash 2 download without autostart leaves mode 1.
    EXPECT_EQ(Box().Program(1).mode, 1);
}

// Overlong forms, surrogates and cut-off sequences in --name are no UTF-8:
// each becomes "?" in the box, never a NUL that cuts the name nor an ASCII
// character.
TEST_F(KxloadDownload, NamesThatAreNoUtf8BecomeQuestionMarks) {
    StartBox();
    const std::string file = HexFile("n.hex", kFlash2, Pattern(200));
    const struct {
        std::string name;
        std::string stored;
    } cases[] = {
        {"abc\xC0\x80" "def", "abc??def"},
        {"\xE0\x80\xA2quote", "???quote"},
        {"x\xED\xA0\x80y", "x???y"},
        {"Z\xC3\xA4hler \xE2\x82", "Z\xE4hler ?"},
    };
    for (const auto& c : cases) {
        Outcome run = Run({"download", file, "-d", "COM1", "--name", c.name, "--quiet"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Box().Program(1).NameText(), c.stored);
    }
}

TEST_F(KxloadDownload, UsbAndRadioDownloadsVerifyInJson) {
    const std::string file = HexFile("blink.hex", kFlash1, Pattern(1000));
    // usb:0 and the radio-linked usb:12AB0303 both come from the simulated driver, so no StartBox
    // is needed.
    for (const char* device : {"usb:0", "usb:12AB0303"}) {
        SCOPED_TRACE(device);
        Outcome run = Run({"download", file, "-d", device, "--autostart", "--verify", "--json", "--quiet"});
        EXPECT_EQ(run.status, 0) << run.err;
        // In the image object, min 65536 is kFlash1 and max 66535 is its last byte, 65536 + 999.
        // size and byteCount are both the 1000 bytes.
        EXPECT_TRUE(run.out.starts_with("{\"command\": \"download\", \"exitStatus\": 0, \"device\": \"" +
                                        std::string(device) + "\", \"file\": \"" + file +
                                        "\", \"image\": {\"min\": 65536, \"max\": 66535, \"size\": 1000, "
                                        "\"byteCount\": 1000}, \"link\": "))
            << run.out;
        // 1000 bytes make 8 blocks of 128, the last holding 104 image bytes plus padding.
        // --autostart on Flash 1 gives mode 2.
        EXPECT_NE(run.out.find("\"block\": \"flash1\", \"mode\": 2, \"programName\": \"blink.hex\", \"blocks\": 8, "
                               "\"milliseconds\": "),
                  std::string::npos)
            << run.out;
        EXPECT_TRUE(run.out.ends_with(", \"verified\": true}\n")) << run.out;
        // With --quiet, a successful run writes nothing to stderr.
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(KxloadDownload, VerifyCatchesAByteTheBoxStoredWrongly) {
    StartBox();
    // Block 2 is accepted, but its byte 5 lands in flash as 0x00.
    Box().AddFaults(kxsim::BoxCommand::DownloadBlock, {kxsim::Fault::None(), kxsim::Fault::Misstore(5, 0x00)});
    const std::vector<uint8_t> image = Pattern(1000);
    Outcome run = Run({"download", HexFile("p.hex", kFlash2, image), "-d", "COM1", "--verify", "--json"});
    EXPECT_EQ(run.status, 1);
    char expected[96];
    // Block 2, byte 5 is image offset 128 + 5 = 133, so its address is 0x50000 + 0x85 = 0x050085.
    // The message shows the image's byte at that offset in hex.
    std::snprintf(expected, sizeof expected, "verify failed at 0x050085: the box holds 00, the image %02X",
                  image[133]);
    EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
    // 327813 is 0x050085 written in decimal.
    EXPECT_NE(run.out.find("\"verified\": false, \"mismatchAddress\": 327813, \"error\": {\"message\": "
                           "\"verify failed"),
              std::string::npos)
        << run.out;

    // The padding counts too: a wrong byte after the image's last byte.
    Box().AddFaults(kxsim::BoxCommand::DownloadBlock,
                    std::vector<kxsim::Fault>(7, kxsim::Fault::None()));
    // After seven clean blocks, the eighth and last block misstores its byte 127. That is offset
    // 7*128 + 127 = 1023, address 0x0503FF, which lies past the 1000 image bytes where 00 padding
    // is expected.
    Box().AddFault(kxsim::BoxCommand::DownloadBlock, kxsim::Fault::Misstore(127, 0x42));
    Outcome padding = Run({"download", HexFile("p.hex", kFlash2, image), "-d", "COM1", "--verify"});
    EXPECT_EQ(padding.status, 1);
    EXPECT_NE(padding.err.find("verify failed at 0x0503FF: the box holds 42, the image 00"), std::string::npos)
        << padding.err;
}

TEST_F(KxloadDownload, ImagesThatDoNotFitAreRefusedBeforeAnythingIsSent) {
    StartBox();
    // "too big" is kFlash2End - kFlash2 + 2 bytes, one more than Flash 2 holds. "wrong start"
    // begins one byte past Flash 2's start. "other block" asks for RAM with an image placed in
    // Flash 2. stderr is compared whole, trailing spaces included.
    const struct {
        const char* name;
        uint32_t address;
        size_t size;
        std::vector<std::string> options;
        const char* says;
    } cases[] = {
        {"too big", kFlash2, kFlash2End - kFlash2 + 2, {}, "kxload: Program too big for FLASH-2 Memory\n"},
        {"wrong start", kFlash2 + 1, 16, {}, "kxload: Wrong START address!   \n"},
        {"other block", kFlash2, 16, {"--block", "ram"}, "kxload: the image is for Flash 2, not for RAM\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"download", HexFile("x.hex", c.address, Pattern(c.size)), "-d", "COM1"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Outcome run = Run(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.says);
    }
    // No DownloadStart reached the box in any of the three runs, so each refusal came before
    // anything was sent.
    const auto log = Box().CommandLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), kxsim::BoxCommand::DownloadStart), 0);
}

TEST_F(KxloadDownload, UnreadableFileExitsWithTwo) {
    // No box is started, and the missing file alone gives exit status 2.
    Outcome missing = Run({"download", dir.Path("none.hex"), "-d", "COM1", "--json"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("FEHLER beim \u00D6ffnen der Datei: 2"), std::string::npos) << missing.err;
    // With --json the result object is still printed, carrying exitStatus 2 and the error message.
    EXPECT_TRUE(missing.out.starts_with("{\"command\": \"download\", \"exitStatus\": 2, \"device\": \"COM1\", "
                                        "\"file\": \"" + dir.Path("none.hex") +
                                        "\", \"error\": {\"message\": \"KxLoaderDlg/2064"))
        << missing.out;
}

TEST_F(KxloadDownload, AutostartOnlyForFlash1) {
    StartBox();
    // Flash 1 with --autostart stores program 0 with mode 2.
    Outcome flash1 = Run({"download", HexFile("a.hex", kFlash1, Pattern(200)), "-d", "COM1", "--autostart"});
    EXPECT_EQ(flash1.status, 0) << flash1.err;
    EXPECT_EQ(Box().Program(0).mode, 2);
    // Flash 2 with --autostart still succeeds and stores mode 1, but a warning goes to stderr.
    Outcome flash2 = Run({"download", HexFile("b.hex", kFlash2, Pattern(200)), "-d", "COM1", "--autostart"});
    EXPECT_EQ(flash2.status, 0) << flash2.err;
    EXPECT_EQ(Box().Program(1).mode, 1);
    EXPECT_NE(flash2.err.find("kxload: --autostart is for Flash 1 only; the program in Flash 2 is only stored\n"),
              std::string::npos)
        << flash2.err;
}

TEST_F(KxloadDownload, BoxThatRunsAProgramRefuses) {
    StartBox();
    // While program 0 runs, the box refuses even a Flash 2 download, so the exit status is 1.
    Box().SetRunning(0);
    Outcome run = Run({"download", HexFile("a.hex", kFlash2, Pattern(200)), "-d", "COM1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("kxload: DownloadKxProgramEx: KXLIB_INFO_PROGRAM_0_IS_RUNNING (0xE0001600)"),
              std::string::npos)
        << run.err;
}

// The lines a bar drew: what each "\r" starts, without the erase and the end.
std::vector<std::string> Redraws(const std::string& terminal) {
    std::vector<std::string> redraws;
    size_t at = 0;
    // Each "\r" starts a redraw. Its text runs to the next "\033[K" erase after it, or to the end
    // of the output when none follows. For example, "\rab\033[K\rabc\033[K\n" gives "ab" and then
    // "abc".
    while ((at = terminal.find('\r', at)) != std::string::npos) {
        const size_t end = terminal.find("\033[K", at);
        redraws.push_back(terminal.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1));
        ++at;
    }
    return redraws;
}

TEST_F(KxloadDownload, ProgressAsPlainLinesOrNothing) {
    StartBox();
    // 24 blocks of 128 bytes each.
    const std::string file = HexFile("p.hex", kFlash2, Pattern(24 * 128));
    Outcome lines = Run({"download", file, "-d", "COM1", "--verify"});
    EXPECT_EQ(lines.status, 0) << lines.err;
    std::string expected;
    for (const char* step : {"download", "verify"}) {  // the read-back has its own progress
        // Each line is the first block count at or past a tenth of 24, and the percentage is cut,
        // not rounded. For example, 10% of 24 is 2.4, so the line shows 3/24, and 3/24 is 12.5%,
        // shown as 12%. In the same way 10/24 is 41.7%, shown as 41%.
        for (const char* tenth : {"0/24 blocks (0%)", "3/24 blocks (12%)", "5/24 blocks (20%)", "8/24 blocks (33%)",
                                  "10/24 blocks (41%)", "12/24 blocks (50%)", "15/24 blocks (62%)",
                                  "17/24 blocks (70%)", "20/24 blocks (83%)", "22/24 blocks (91%)",
                                  "24/24 blocks (100%)"}) {
            expected += std::string(step) + ": " + tenth + "\n";
        }
    }
    // When stderr is no terminal, progress arrives as these plain lines only.
    EXPECT_EQ(lines.err, expected);
    Outcome quiet = Run({"download", file, "-d", "COM1", "--verify", "--quiet"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    // --quiet silences both stderr and stdout on success.
    EXPECT_EQ(quiet.out, "");
}

TEST_F(KxloadDownload, ProgressBarOnATerminalRedrawsOneLine) {
    StartBox(38400);  // 48 blocks take about 1.7 s on the wire, and the read-back as long
    const auto started = std::chrono::steady_clock::now();
    // RunOnTerminal gives kxload a terminal, so the bar redraws one line in place.
    Outcome run = RunOnTerminal({"download", HexFile("p.hex", kFlash2, Pattern(48 * 128)), "-d", "COM1", "--verify"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.starts_with("\rdownload [")) << run.err;
    // The "\n" ends the download bar's line before the verify bar begins.
    EXPECT_NE(run.err.find("\n\rverify [."), std::string::npos) << "the read-back gets a bar of its own";
    // The last redraw of each bar: full, and all of it.
    const std::vector<std::string> redraws = Redraws(run.err);
    for (const char* step : {"download [", "verify ["}) {
        const auto last = std::find_if(redraws.rbegin(), redraws.rend(),
                                       [&](const std::string& line) { return line.starts_with(step); });
        ASSERT_NE(last, redraws.rend()) << step;
        EXPECT_NE(last->find("] 48/48 blocks 100%"), std::string::npos) << *last;
        // The text between '[' and ']' of the last redraw must be all '#'.
        const std::string bar = last->substr(last->find('[') + 1, last->find(']') - last->find('[') - 1);
        EXPECT_EQ(bar.find_first_not_of('#'), std::string::npos) << *last;
    }
    EXPECT_NE(run.err.find("kB/s"), std::string::npos);
    // One erase for each carriage return.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\r'), std::count(run.err.begin(), run.err.end(), '\x1b'))
        << "every redraw erases what an earlier, longer one left behind";
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << "two lines, each ended once";
    EXPECT_TRUE(run.err.ends_with("\n"));
    EXPECT_GE(redraws.size(), 6u) << run.err;
    // At most ten redraws a second plus the final ones. For example, a run of 3.5 s allows up to
    // 39 redraws.
    EXPECT_LE(redraws.size(), static_cast<size_t>(seconds * 10) + 4) << "at most ten a second, and the last of each";
}

// The bar never reaches the terminal's last column, so the terminal never
// wraps it onto a new line, at any width; without a width it takes 80.
TEST_F(KxloadDownload, ProgressBarFitsTheTerminalsWidth) {
    StartBox();
    const std::string file = HexFile("p.hex", kFlash2, Pattern(100 * 128));
    // In each case the widest allowed line is one column less than the width. As the width
    // shrinks, parts drop off: at 50 columns the rate is gone, at 30 the time left and the word
    // "blocks", at 22 the count, at 20 the bar, and at 8 only "100%" remains. A terminal width of
    // 0 falls back to COLUMNS, or to 80 when COLUMNS is empty.
    const struct {
        unsigned short columns;
        const char* columnsVariable;
        size_t widest;
        const char* shows;
    } cases[] = {
        {120, "", 119, "] 100/100 blocks 100%  "},
        {80, "", 79, " kB/s  0:00 left"},
        {50, "", 49, "download [#######] 100/100 blocks 100%  0:00 left"},
        {30, "", 29, "download [#####] 100/100 100%"},
        {22, "", 21, "download [#####] 100%"},
        {20, "", 19, "download 100%"},
        {8, "", 7, "100%"},
        {0, "", 79, " kB/s  0:00 left"},
        {0, "40", 39, "download ["},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        // COLUMNS is set in every case, empty in all but the last, so no value carries over into
        // the next case.
        env["COLUMNS"] = c.columnsVariable;
        Outcome run = RunOnTerminal({"download", file, "-d", "COM1"}, c.columns);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> redraws = Redraws(run.err);
        ASSERT_FALSE(redraws.empty());
        for (const std::string& line : redraws) EXPECT_LE(line.size(), c.widest) << line;
        EXPECT_NE(redraws.back().find(c.shows), std::string::npos) << redraws.back();
        // A single newline: the bar never wrapped, and only its ending is there.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
}

TEST_F(KxloadDownload, ProgressBarFollowsAResize) {
    StartBox(38400);
    const std::string file = HexFile("p.hex", kFlash2, Pattern(48 * 128));
    // The callback gets the pty master and narrows the terminal to 40 columns while the download
    // runs.
    Outcome run = RunOnTerminal({"download", file, "-d", "COM1"}, 100, [](int master) {
        winsize narrow{};
        narrow.ws_row = 24;
        narrow.ws_col = 40;
        ioctl(master, TIOCSWINSZ, &narrow);
    });
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> redraws = Redraws(run.err);
    ASSERT_GE(redraws.size(), 2u);
    // More than 60 characters shows the first redraw was drawn for 100 columns.
    EXPECT_GT(redraws.front().size(), 60u) << "drawn for 100 columns first";
    EXPECT_LE(redraws.back().size(), 39u) << redraws.back();
    EXPECT_TRUE(redraws.back().starts_with("download [")) << redraws.back();
    // The terminal cut or rewrapped the wide line; the bar went on on a line
    // of its own, once, and stayed there.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    // The erase followed by a newline shows the wide line was left behind and the bar restarted on
    // a new line.
    EXPECT_NE(run.err.find("\033[K\n\rdownload ["), std::string::npos) << run.err;
}

// Ctrl-C, SIGTERM (a production bench ending its jobs) and SIGHUP (the
// terminal gone) all stop a download after the current block, say what that
// left, print the JSON result, and end as the signal would (a shell sees
// 128 + its number and stops a loop around kxload too).
TEST_F(KxloadDownload, StopSignalsStopAfterTheCurrentBlockAndTheNextDownloadWorks) {
    kxsim::VirtualBoxPty& pty = StartBox(38400);  // 256 blocks: about 9 s on the wire
    const std::vector<uint8_t> image = Pattern(256 * 128);
    const std::string file = HexFile("big.hex", kFlash2, image);
    const struct {
        int signal;
        int status;
        const char* name;
    } cases[] = {
        {SIGINT, 130, "SIGINT"},
        {SIGTERM, 143, "SIGTERM"},
        {SIGHUP, 129, "SIGHUP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Box().ClearRecords();
        kxloadtest::Started started = Start({"download", file, "-d", "COM1", "--json"});
        // Some blocks in: the start frame and a few 134-byte block frames.
        ASSERT_TRUE(Box().WaitForSerialBytes(85 + 10 * 134, std::chrono::seconds(20)));
        kill(started.pid, c.signal);
        Outcome run = started.Wait();
        // 128 plus the signal's number (2, 15 and 1).
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.bySignal) << "ended by the signal, for the shell that started it";
        const std::string says =
            std::string("interrupted (") + c.name + "): Flash 2 now holds no valid program; download again";
        EXPECT_NE(run.err.find("kxload: " + says + "\n"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.starts_with("{\"command\": \"download\", \"exitStatus\": " + std::to_string(c.status)))
            << run.out;
        EXPECT_TRUE(run.out.ends_with("\"error\": {\"message\": \"" + says + "\", \"signal\": \"" + c.name + "\"}}\n"))
            << run.out;
        EXPECT_FALSE(Box().Program(1).present);
        // The bytes after the 85-byte start frame, divided by 134, count the whole block frames
        // sent. ClearRecords at the top of the loop limits this count to the current run.
        const size_t blocksSent = (Box().SerialReceived().size() - 85) / 134;
        EXPECT_LT(blocksSent, 250u) << "it stopped well before the end";
    }

    // Pacing is turned off so that the final full download runs quickly.
    pty.SetPacing(0);
    // After three interrupted downloads the box still accepts a full download with verify.
    Outcome again = Run({"download", file, "-d", "COM1", "--verify", "--quiet"});
    EXPECT_EQ(again.status, 0) << again.err;
    ExpectStored(kFlash2, image);
    EXPECT_TRUE(Box().Program(1).present);
}

// A stop during --verify: the download is whole, the comparison is not.
TEST_F(KxloadDownload, StopDuringTheVerify) {
    StartBox(38400);
    const std::string file = HexFile("p.hex", kFlash2, Pattern(64 * 128));
    kxloadtest::Started started = Start({"download", file, "-d", "COM1", "--verify"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Polls the child's stderr file every 20 ms until a verify line whose count starts with 1
    // appears, or until 30 s pass. The signal then lands during the read-back.
    while (kxloadtest::Slurp(started.errPath).find("verify: 1") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(started.pid, SIGTERM);
    Outcome run = started.Wait();
    EXPECT_EQ(run.status, 143);
    EXPECT_NE(run.err.find("kxload: interrupted (SIGTERM): the download is complete, the verify was not\n"),
              std::string::npos)
        << run.err;
    // The verify never reached its last line.
    EXPECT_EQ(run.err.find("verify: 64/64"), std::string::npos) << run.err;
    EXPECT_TRUE(Box().Program(1).present);
}

// A second signal does not wait for the current block: it ends kxload at once.
TEST_F(KxloadDownload, SecondSignalEndsAtOnce) {
    StartBox();
    // The third block is delayed by 5000 ms, so a single signal would wait about 5 s for that
    // block to end.
    Box().AddFaults(kxsim::BoxCommand::DownloadBlock, {kxsim::Fault::None(), kxsim::Fault::None(),
                                                       kxsim::Fault::Delay(5000)});
    kxloadtest::Started started = Start({"download", HexFile("p.hex", kFlash2, Pattern(16 * 128)), "-d", "COM1"});
    // Three block frames are out, so kxload is waiting on the delayed third block.
    ASSERT_TRUE(Box().WaitForSerialBytes(85 + 3 * 134, std::chrono::seconds(20)));
    const auto signalled = std::chrono::steady_clock::now();
    kill(started.pid, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(started.pid, SIGTERM);
    Outcome run = started.Wait();
    // Under 4 s, well short of the 5 s delay.
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(4)) << "it did not wait for the block";
    EXPECT_EQ(run.status, 143);
    EXPECT_TRUE(run.bySignal);
    EXPECT_NE(run.err.find("a second Ctrl-C or signal ends it at once"), std::string::npos) << run.err;
    // No "interrupted" report: the run ended before it could be written.
    EXPECT_EQ(run.err.find("interrupted"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

// A box that stops answering in the middle of a download is "nothing
// answering" (3); a box that answers with a refusal stays 1.
TEST_F(KxloadDownload, LostBoxExitsWithThreeRefusingBoxWithOne) {
    // Vanishing at the third block gives 3. The status replies 0xFD to DownloadStart and 0x00 to
    // the second block give 1.
    const struct {
        const char* name;
        kxsim::BoxCommand command;
        std::vector<kxsim::Fault> faults;
        int status;
        const char* says;
    } cases[] = {
        {"lost at block 3", kxsim::BoxCommand::DownloadBlock,
         {kxsim::Fault::None(), kxsim::Fault::None(), kxsim::Fault::Vanish()}, 3, "DownloadKxProgramEx: KXLIB_ERR_"},
        {"refuses to erase", kxsim::BoxCommand::DownloadStart, {kxsim::Fault::Status(0xFD)}, 1,
         "DownloadKxProgramEx: KXLIB_ERR_DOWNLOAD_ERASE (0xE00012C6)"},
        {"refuses block 2", kxsim::BoxCommand::DownloadBlock, {kxsim::Fault::None(), kxsim::Fault::Status(0x00)}, 1,
         "DownloadKxProgramEx: KXLIB_ERR_DOWNLOAD (0xE00012C0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts its box afresh before its faults are added.
        StartBox();
        Box().AddFaults(c.command, c.faults);
        Outcome run = Run({"download", HexFile("p.hex", kFlash2, Pattern(8 * 128)), "-d", "COM1", "--json"});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_NE(run.out.find("\"exitStatus\": " + std::to_string(c.status)), std::string::npos) << run.out;
    }
}

}  // namespace
