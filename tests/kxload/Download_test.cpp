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
constexpr uint32_t kFlash2End = 0x8FFFF;

class KxloadDownload : public KxloadTest {
protected:
    // The box's Flash 2 holds the image and the zero bytes that pad its last block.
    void ExpectStored(uint32_t start, const std::vector<uint8_t>& image) {
        std::vector<uint8_t> padded = image;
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
    EXPECT_EQ(Box().Program(1).mode, 1);
}

TEST_F(KxloadDownload, UsbAndRadioDownloadsVerifyInJson) {
    const std::string file = HexFile("blink.hex", kFlash1, Pattern(1000));
    for (const char* device : {"usb:0", "usb:12AB0303"}) {
        SCOPED_TRACE(device);
        Outcome run = Run({"download", file, "-d", device, "--autostart", "--verify", "--json", "--quiet"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out.starts_with("{\"exitStatus\": 0, \"block\": \"flash1\", \"mode\": 2, \"name\": "
                                        "\"blink.hex\", \"bytes\": 1000, \"blocks\": 8, \"milliseconds\": "))
            << run.out;
        EXPECT_TRUE(run.out.ends_with(", \"verified\": true}\n")) << run.out;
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
    std::snprintf(expected, sizeof expected, "verify failed at 0x050085: the box holds 00, the image %02X",
                  image[133]);
    EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("\"verified\": false, \"mismatchAddress\": 327813, \"error\": {\"message\": \"verify failed"),
              std::string::npos)
        << run.out;

    // The padding counts too: a wrong byte after the image's last byte.
    Box().AddFaults(kxsim::BoxCommand::DownloadBlock,
                    std::vector<kxsim::Fault>(7, kxsim::Fault::None()));
    Box().AddFault(kxsim::BoxCommand::DownloadBlock, kxsim::Fault::Misstore(127, 0x42));
    Outcome padding = Run({"download", HexFile("p.hex", kFlash2, image), "-d", "COM1", "--verify"});
    EXPECT_EQ(padding.status, 1);
    EXPECT_NE(padding.err.find("verify failed at 0x0503FF: the box holds 42, the image 00"), std::string::npos)
        << padding.err;
}

TEST_F(KxloadDownload, ImagesThatDoNotFitAreRefusedBeforeAnythingIsSent) {
    StartBox();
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
    const auto log = Box().CommandLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), kxsim::BoxCommand::DownloadStart), 0);
}

TEST_F(KxloadDownload, UnreadableFileExitsWithTwo) {
    Outcome missing = Run({"download", dir.Path("none.hex"), "-d", "COM1", "--json"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("FEHLER beim \u00D6ffnen der Datei: 2"), std::string::npos) << missing.err;
    EXPECT_TRUE(missing.out.starts_with("{\"exitStatus\": 2, \"error\": {\"message\": \"KxLoaderDlg/2064")) << missing.out;
}

// Formerly the box was opened and the image refused with "Wrong START
// address!   " and exit 1.
TEST_F(KxloadDownload, FileWithoutDataExitsWithTwoBeforeTheBoxIsAsked) {
    StartBox();
    Outcome run = Run({"download", dir.Write("end.hex", ":00000001FF\r\n"), "-d", "COM1"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("The file holds no data"), std::string::npos) << run.err;
    EXPECT_TRUE(Box().CommandLog().empty());
}

// Two files in one, the second overwriting part of the first: the later
// record wins on the box too.
TEST_F(KxloadDownload, OverlappingRecordsAreSentWithAWarning) {
    StartBox();
    std::string first = kxloadtest::Slurp(HexFile("first.hex", kFlash2, Pattern(32, 1)));
    first.erase(first.find(":00000001FF"));
    const std::string file = dir.Write("both.hex", first + kxloadtest::Slurp(HexFile("second.hex", kFlash2 + 4, Pattern(8, 2))));
    Outcome run = Run({"download", file, "-d", "COM1", "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "kxload: warning: records overlap: 8 bytes written twice (the later record wins), the lowest at "
              "0x050004\n");
    std::vector<uint8_t> image = Pattern(32, 1);
    const std::vector<uint8_t> second = Pattern(8, 2);
    std::copy(second.begin(), second.end(), image.begin() + 4);
    ExpectStored(kFlash2, image);
}

TEST_F(KxloadDownload, AutostartOnlyForFlash1) {
    StartBox();
    Outcome flash1 = Run({"download", HexFile("a.hex", kFlash1, Pattern(200)), "-d", "COM1", "--autostart"});
    EXPECT_EQ(flash1.status, 0) << flash1.err;
    EXPECT_EQ(Box().Program(0).mode, 2);
    Outcome flash2 = Run({"download", HexFile("b.hex", kFlash2, Pattern(200)), "-d", "COM1", "--autostart"});
    EXPECT_EQ(flash2.status, 0) << flash2.err;
    EXPECT_EQ(Box().Program(1).mode, 1);
    EXPECT_NE(flash2.err.find("--autostart is for Flash 1 only"), std::string::npos) << flash2.err;
}

TEST_F(KxloadDownload, BoxThatRunsAProgramRefuses) {
    StartBox();
    Box().SetRunning(0);
    Outcome run = Run({"download", HexFile("a.hex", kFlash2, Pattern(200)), "-d", "COM1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("kxload: DownloadKxProgramEx: KXLIB_INFO_PROGRAM_0_IS_RUNNING (0xE0001600)"),
              std::string::npos)
        << run.err;
}

TEST_F(KxloadDownload, ProgressAsPlainLinesOrNothing) {
    StartBox();
    const std::string file = HexFile("p.hex", kFlash2, Pattern(24 * 128));
    Outcome lines = Run({"download", file, "-d", "COM1"});
    EXPECT_EQ(lines.status, 0) << lines.err;
    EXPECT_EQ(lines.err,
              "download: 0/24 blocks (0%)\ndownload: 3/24 blocks (12%)\ndownload: 5/24 blocks (20%)\n"
              "download: 8/24 blocks (33%)\ndownload: 10/24 blocks (41%)\ndownload: 12/24 blocks (50%)\n"
              "download: 15/24 blocks (62%)\ndownload: 17/24 blocks (70%)\ndownload: 20/24 blocks (83%)\n"
              "download: 22/24 blocks (91%)\ndownload: 24/24 blocks (100%)\n");
    Outcome quiet = Run({"download", file, "-d", "COM1", "--quiet"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, "");
}

TEST_F(KxloadDownload, ProgressBarOnATerminalRedrawsOneLine) {
    StartBox(38400);  // 48 blocks take about 1.7 s on the wire
    const auto started = std::chrono::steady_clock::now();
    Outcome run = RunOnTerminal({"download", HexFile("p.hex", kFlash2, Pattern(48 * 128)), "-d", "COM1"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.starts_with("\r[")) << run.err;
    EXPECT_NE(run.err.find("\r[########################] 48/48 blocks 100%"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("kB/s"), std::string::npos);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\r'),
              std::count(run.err.begin(), run.err.end(), '\x1b'))
        << "every redraw erases what an earlier, longer one left behind";
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line, ended once";
    EXPECT_TRUE(run.err.ends_with("\n"));
    const auto redraws = std::count(run.err.begin(), run.err.end(), '\r');
    EXPECT_GE(redraws, 3) << run.err;
    EXPECT_LE(redraws, static_cast<long>(seconds * 10) + 2) << "at most ten a second, and the last";
}

TEST_F(KxloadDownload, CtrlCStopsAfterTheCurrentBlockAndTheNextDownloadWorks) {
    kxsim::VirtualBoxPty& pty = StartBox(38400);  // 256 blocks: about 9 s on the wire
    const std::vector<uint8_t> image = Pattern(256 * 128);
    const std::string file = HexFile("big.hex", kFlash2, image);
    kxloadtest::Started started = Start({"download", file, "-d", "COM1"});
    // Some blocks in: the start frame and a few 134-byte block frames.
    ASSERT_TRUE(Box().WaitForSerialBytes(85 + 10 * 134, std::chrono::seconds(20)));
    kill(started.pid, SIGINT);
    Outcome run = started.Wait();
    EXPECT_EQ(run.status, 130);
    EXPECT_NE(run.err.find("kxload: interrupted: Flash 2 now holds no valid program; download again\n"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(Box().Program(1).present);
    const size_t blocksSent = (Box().SerialReceived().size() - 85) / 134;
    EXPECT_LT(blocksSent, 250u) << "it stopped well before the end";

    pty.SetPacing(0);
    Outcome again = Run({"download", file, "-d", "COM1", "--verify", "--quiet"});
    EXPECT_EQ(again.status, 0) << again.err;
    ExpectStored(kFlash2, image);
    EXPECT_TRUE(Box().Program(1).present);
}

}  // namespace
