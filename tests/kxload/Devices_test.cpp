// kxload ports, list and info, and how it treats devices that are missing,
// silent or in use.
#include <gtest/gtest.h>

#include <sstream>

#include "kxlib/KxLib.h"
#include "sim/SimUsbDefaultDevices.h"
#include "tests/kxlib/posix/RawPty.h"
#include "tests/kxload/KxloadRun.h"

namespace {

using kxloadtest::KxloadTest;
using kxloadtest::Outcome;

// Adds nothing to KxloadTest; tests that need the serial box call StartBox first.
class KxloadDevices : public KxloadTest {};

TEST_F(KxloadDevices, PortsTellPathSourceAndPresence) {
    StartBox();
    std::filesystem::create_directories(dir.Path("home/.config/kxlib"));
    // COM2 in the file names a path that does not exist and COM3 the same path the fixture gives
    // COM1, so one port from the file is present and one is not.
    dir.Write("home/.config/kxlib/ports", "# the bench\nCOM2=/dev/serial/by-id/usb-none\nCOM3=" +
                                              env["KXLIB_COM1"] + "\n");
    // Without these variables COM2 and COM3 fall to the user file; an empty KXLIB_COM4 leaves COM4
    // at its default /dev/ttyS3.
    env.erase("KXLIB_COM2");
    env.erase("KXLIB_COM3");
    env["KXLIB_COM4"] = "";  // empty counts as unset

    // The JSON lists COM1 to COM4 in order, each with path, source as number and name, and whether
    // the path exists.
    Outcome json = Run({"ports", "--json"});
    EXPECT_EQ(json.status, 0);
    // Source 1 is a variable, 2 the user file, 0 the default; exists for COM4 is taken from this
    // host, as /dev/ttyS3 may or may not be there.
    EXPECT_EQ(json.out,
              "{\"command\": \"ports\", \"exitStatus\": 0, \"ports\": ["
              "{\"device\": \"COM1\", \"path\": \"" + env["KXLIB_COM1"] +
                  "\", \"source\": 1, \"sourceName\": \"variable\", \"exists\": true}, "
                  "{\"device\": \"COM2\", \"path\": \"/dev/serial/by-id/usb-none\", \"source\": 2, "
                  "\"sourceName\": \"user file\", \"exists\": false}, "
                  "{\"device\": \"COM3\", \"path\": \"" + env["KXLIB_COM1"] +
                  "\", \"source\": 2, \"sourceName\": \"user file\", \"exists\": true}, "
                  "{\"device\": \"COM4\", \"path\": \"/dev/ttyS3\", \"source\": 0, \"sourceName\": \"default\", "
                  "\"exists\": " + (std::filesystem::exists("/dev/ttyS3") ? "true" : "false") + "}]}\n");

    Outcome text = Run({"ports"});
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("COM1  " + env["KXLIB_COM1"]), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("variable KXLIB_COM1"), std::string::npos) << text.out;
    // Only COM2 comes from the file and is absent, so this is its line: the text form shortens the
    // file's path with ~ and says missing.
    EXPECT_NE(text.out.find("~/.config/kxlib/ports  missing"), std::string::npos) << text.out;
}

TEST_F(KxloadDevices, ListShowsTheSerialBoxAndEveryUsbDevice) {
    StartBox();
    Outcome run = Run({"list", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "{\"command\": \"list\", \"exitStatus\": 0, \"devices\": ["
              "{\"device\": \"COM1\", \"link\": \"serial\", \"type\": 70, \"deviceName\": \"Tavo Interface\", "
              "\"serial\": \"12AB34CD\", \"firmware\": \"1.58.0.03\", \"firmwareVersion\": 20578307}, "
              "{\"device\": \"usb:0\", \"link\": \"usb\", \"type\": 60, \"deviceName\": \"Tavo Interface\", "
              "\"serial\": \"12AB34CD\", \"firmware\": \"1.58.0.03\", \"firmwareVersion\": 20578307}, "
              "{\"device\": \"usb:1\", \"link\": \"usb\", \"type\": 90, \"deviceName\": \"Tavo I/O-Extension\", "
              "\"serial\": \"12AB0090\", \"firmware\": \"1.58.0.03\", \"firmwareVersion\": 20578307}, "
              "{\"device\": \"usb:2\", \"link\": \"usb\", \"type\": 110, \"deviceName\": \"Tavo VU Vede Vazi\", "
              "\"serial\": \"00A1B2C3\", \"firmware\": \"0.50.0.01\", \"firmwareVersion\": 3276801}, "
              "{\"device\": \"usb:3\", \"link\": \"radio\", \"type\": 80, \"deviceName\": \"Tavo Interface (RF:3)\", "
              "\"serial\": \"12AB0303\", \"firmware\": \"1.58.0.03\", \"firmwareVersion\": 20578307}, "
              "{\"device\": \"usb:4\", \"link\": \"radio\", \"type\": 80, \"deviceName\": \"Tavo Interface (RF:5)\", "
              "\"serial\": \"12AB0505\", \"firmware\": \"1.58.0.03\", \"firmwareVersion\": 20578307}]}\n");

    Outcome text = Run({"list"});
    EXPECT_EQ(text.status, 0);
    // The text form lines up device, link and type in columns, then the name.
    EXPECT_NE(text.out.find("COM1    serial   70  Tavo Interface"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("usb:3   radio    80  Tavo Interface (RF:3)"), std::string::npos) << text.out;
}

TEST_F(KxloadDevices, InfoOnEachLink) {
    StartBox();
    // In hex the layout is flash1 10000 to 4FFFF, flash2 50000 to 8FFFF and ram 90000 to BFFFF, so
    // 0x90010 used by the command tests lies in ram.
    const std::string layout =
        "\"layout\": {\"flash1Start\": 65536, \"flash1End\": 327679, \"flash2Start\": 327680, "
        "\"flash2End\": 589823, \"ramStart\": 589824, \"ramEnd\": 786431, \"intRam1Start\": 0, "
        "\"intRam1End\": 2047, \"intRam2Start\": 2048, \"intRam2End\": 65535}";
    // Flash1 holds a named program; running is null because nothing was started.
    const std::string programs =
        "\"programs\": [{\"block\": \"flash1\", \"programName\": \"Demo Lauflicht\"}, {\"block\": \"flash2\", "
        "\"programName\": null}, {\"block\": \"ram\", \"programName\": null}], \"running\": null}\n";
    const struct {
        const char* device;
        std::string identity;
    } cases[] = {
        {"COM1", "\"link\": \"serial\", \"type\": 70, \"deviceName\": \"Tavo Interface\", \"serial\": \"12AB34CD\""},
        {"usb:0", "\"link\": \"usb\", \"type\": 60, \"deviceName\": \"Tavo Interface\", \"serial\": \"12AB34CD\""},
        {"usb:12ab0505",
         "\"link\": \"radio\", \"type\": 80, \"deviceName\": \"Tavo Interface (RF:5)\", \"serial\": \"12AB0505\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        Outcome run = Run({"info", "-d", c.device, "--json"});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "{\"command\": \"info\", \"exitStatus\": 0, \"device\": \"" + std::string(c.device) + "\", " +
                               c.identity +
                               ", \"firmware\": \"1.58.0.03\", \"firmwareVersion\": 20578307, " + layout + ", " +
                               programs);
    }
}

TEST_F(KxloadDevices, InfoTellsWhichProgramRuns) {
    StartBox();
    // Index 1 reports as flash2, matching program 0 being flash1 after start flash1.
    Box().SetRunning(1);
    Outcome json = Run({"info", "-d", "COM1", "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"programs\": [{\"block\": \"flash1\", \"programName\": null}, {\"block\": \"flash2\", "
                            "\"programName\": null}, {\"block\": \"ram\", \"programName\": null}], "
                            "\"running\": \"flash2\"}"),
              std::string::npos)
        << json.out;
    Outcome text = Run({"info", "-d", "COM1"});
    EXPECT_NE(text.out.find("running:        flash2"), std::string::npos) << text.out;
}

TEST_F(KxloadDevices, MissingOrSilentDevicesExitWithThree) {
    // With nothing on the far side of the pty the port opens but no box answers, giving
    // DEVICE_NOT_FOUND, while COM3 fails earlier with PORT_NOT_FOUND.
    RawPty silent;  // a line with nothing behind it
    env["KXLIB_COM2"] = silent.slavePath();
    const struct {
        const char* device;
        const char* says;
    } cases[] = {
        {"COM3", "KXLIB_ERR_PORT_NOT_FOUND (0xE0001904)"},
        {"COM2", "KXLIB_ERR_DEVICE_NOT_FOUND (0xE0001100)"},
        {"usb:9", "no USB device 9"},
        {"usb:DEADBEEF", "no USB device with serial number DEADBEEF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        Outcome run = Run({"info", "-d", c.device, "--json"});
        // All four end in exit 3, the status for no such device, and the JSON still carries
        // command and device before the error.
        EXPECT_EQ(run.status, 3);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.starts_with("{\"command\": \"info\", \"exitStatus\": 3, \"device\": \"" +
                                        std::string(c.device) + "\", \"error\": {\"message\": "))
            << run.out;
    }
}

TEST_F(KxloadDevices, DeviceInUseExitsWithThree) {
    StartBox();
    // This process holds the serial box and the USB Tavo Interface, as the
    // window would; kxload runs with a runtime directory and home of its own,
    // which must not matter.
    setenv("KXLIB_COM1", env["KXLIB_COM1"].c_str(), 1);
    kxsim::SimUsbDriver driver;
    kxsim::AddDefaultSimUsbDevices(driver);
    ASSERT_EQ(KxSetUsbDriver(driver.Ops()), 0u);
    ASSERT_EQ(InitKxLib(), 0u);
    uint32_t error = 0;
    // error receives the library code when the open fails, and the assertion prints it in hex.
    ASSERT_NE(OpenKxCommDevice(1, KX_TAVO_IF_COM, 5, &error), nullptr) << std::hex << error;
    ASSERT_EQ(InitKxUsbDeviceList(), 0u);
    ASSERT_EQ(OpenKxUsbDevice(GetKxUsbDeviceHandle(0)), 0u);

    const struct {
        const char* device;
        const char* says;
    } cases[] = {
        {"COM1", "KXLIB_ERR_ACCESS_DENIED (0xE0001905)"},
        {"usb:0", "KXLIB_ERR_USB_DEVICE_IS_IN_USE (0xE0001295)"},
        {"usb:12AB34CD", "KXLIB_ERR_USB_DEVICE_IS_IN_USE (0xE0001295)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        Outcome run = Run({"read", "-d", c.device, "10000"});
        EXPECT_EQ(run.status, 3);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
    // CloseKxLib lets go of both devices before the driver is unset and the variable removed; only
    // then may kxload's read of usb:0 succeed.
    EXPECT_EQ(CloseKxLib(), 0u);
    KxSetUsbDriver(nullptr);
    unsetenv("KXLIB_COM1");
    EXPECT_EQ(Run({"read", "-d", "usb:0", "10000"}).status, 0) << "free again once this process let go";
}

// Root opens every device node; an ordinary user may not, and hears so.
TEST_F(KxloadDevices, PortTheUserMayNotOpen) {
    // The switch to user 65534 through setpriv needs root, so other users skip.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run kxload as another user";
    StartBox();
    // Mode 0600 leaves the pty to its owner alone, so user 65534 cannot open it.
    ASSERT_EQ(chmod(env["KXLIB_COM1"].c_str(), 0600), 0);
    wrapper = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};

    Outcome info = Run({"info", "-d", "COM1"});
    EXPECT_EQ(info.status, 3);
    EXPECT_NE(info.err.find("KXLIB_ERR_ACCESS_DENIED (0xE0001905)"), std::string::npos) << info.err;

    // list goes on past a port it cannot open: exit 0, a note on stderr naming port and path, and
    // no COM1 line on stdout.
    Outcome list = Run({"list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.err.find("COM1 (" + env["KXLIB_COM1"] + ") is in use or not accessible"), std::string::npos)
        << list.err;
    EXPECT_EQ(list.out.find("COM1 "), std::string::npos) << list.out;
}

// Every refusal names what was wrong, then shows the command's usage.
TEST_F(KxloadDevices, WrongArgumentsSayWhatIsWrong) {
    const struct {
        std::vector<std::string> args;
        const char* says;
        // A nine-digit address is reported as not a hexadecimal number, while 1FF gets its own
        // one-byte message; download takes FILE before -d, and an unknown command shows the
        // general usage.
        const char* usage;
    } cases[] = {
        {{"info"}, "missing -d DEV (COM1..COM4, usb:N or usb:SERIAL)", "kxload info -d DEV [--json]"},
        {{"info", "-d"}, "'-d' needs a value: DEV", "kxload info -d DEV [--json]"},
        {{"info", "-d", "COM1", "--quiet"}, "unknown option '--quiet'", "kxload info -d DEV [--json]"},
        {{"start", "-d", "COM1", "flash3"}, "block 'flash3' is not flash1, flash2 or ram",
         "kxload start -d DEV flash1|flash2|ram [--json]"},
        {{"start", "-d", "COM1"}, "missing flash1|flash2|ram", "kxload start -d DEV flash1|flash2|ram"},
        {{"read", "-d", "COM1", "xyz"}, "address 'xyz' is not a hexadecimal number", "kxload read -d DEV ADDR"},
        {{"read", "-d", "COM1", "123456789"}, "address '123456789' is not a hexadecimal number",
         "kxload read -d DEV ADDR"},
        {{"write", "-d", "COM1", "10000", "1FF"}, "byte '1FF' does not fit in one byte (00 to FF)",
         "kxload write -d DEV ADDR BYTE"},
        {{"write", "-d", "COM1", "10000", "zz"}, "byte 'zz' is not a hexadecimal number", "kxload write -d DEV ADDR BYTE"},
        {{"write", "-d", "COM1", "10000"}, "missing BYTE", "kxload write -d DEV ADDR BYTE"},
        {{"download", "x.hex", "-d", "COM1", "--block", "rom"}, "block 'rom' is not flash1, flash2 or ram",
         "kxload download -d DEV FILE"},
        {{"ports", "extra"}, "unexpected argument 'extra'", "kxload ports [--json]"},
        {{"info", "-d", "COM5"}, "'COM5' names no device: COM1..COM4, usb:N or usb:SERIAL", "kxload info -d DEV"},
        {{"info", "-d", "usb:"}, "'usb:' names no device: COM1..COM4, usb:N or usb:SERIAL", "kxload info -d DEV"},
        {{"nosuch"}, "unknown command 'nosuch'", "kxload download -d DEV FILE"},
    };
    // Each case runs twice: plain, where stderr starts with the reason and holds the usage, and
    // with --json placed right after the command, where stdout carries exitStatus 2 and the same
    // reason as the error message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        Outcome run = Run(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.starts_with(std::string("kxload: ") + c.says + "\n")) << run.err;
        EXPECT_NE(run.err.find(c.usage), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");

        std::vector<std::string> json = c.args;
        json.insert(json.begin() + 1, "--json");
        Outcome asJson = Run(json);
        EXPECT_EQ(asJson.status, 2);
        EXPECT_NE(asJson.out.find("\"exitStatus\": 2, "), std::string::npos) << asJson.out;
        EXPECT_TRUE(asJson.out.ends_with(std::string("\"error\": {\"message\": \"") + c.says + "\"}}\n"))
            << asJson.out;
    }
}

TEST_F(KxloadDevices, HelpTellsCommandsAndExitStatuses) {
    // All three spellings print help on stdout with exit 0; the exit statuses listed include 128
    // plus the signal number for Ctrl-C, SIGTERM and SIGHUP.
    for (const char* help : {"--help", "-h", "help"}) {
        Outcome run = Run({help});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        for (const char* text : {"kxload download -d DEV FILE", "kxload ports", "usb:SERIAL", "38400 baud",
                                 "kxload COMMAND --help", "  3    no such device", "  130  interrupted by Ctrl-C",
                                 "  143  stopped by SIGTERM", "  129  stopped by SIGHUP"}) {
            EXPECT_NE(run.out.find(text), std::string::npos) << help << ": " << text;
        }
    }
    // No arguments at all is a usage error: exit 2, with the command list on stderr.
    Outcome bare = Run({});
    EXPECT_EQ(bare.status, 2);
    EXPECT_NE(bare.err.find("  kxload check FILE"), std::string::npos) << bare.err;
}

// Each command has its own help: usage, what it does, its arguments and
// options, and an example; exit 0, even among other arguments.
TEST_F(KxloadDevices, EachCommandHasItsOwnHelp) {
    // --help takes effect wherever it stands, as in the download case after FILE, and help COMMAND
    // works too.
    const struct {
        std::vector<std::string> args;
        std::vector<const char*> says;
    } cases[] = {
        {{"ports", "--help"}, {"usage: kxload ports [--json]\n", "  --json  ", "examples:\n  kxload ports\n"}},
        {{"list", "-h"}, {"usage: kxload list [--json]\n", "radio"}},
        {{"info", "--help"}, {"usage: kxload info -d DEV [--json]\n", "  -d, --device DEV  ", "kxload info -d COM1"}},
        {{"download", "x.hex", "--help", "-d", "COM1"},
         {"usage: kxload download -d DEV FILE [--name TEXT] [--autostart] [--block flash1|flash2|ram] [--verify] "
          "[--all] [--only com|usb|rf] [--log FILE] [--json] [--quiet]\n",
          "arguments:\n  FILE  ", "  --verify  ", "  -q, --quiet  ", "kxload download counter.hex -d COM1"}},
        {{"station", "--help"},
         {"usage: kxload station FILE [--name TEXT] [--autostart] [--block flash1|flash2|ram] [--verify] "
          "[--only com|usb|rf] [--log FILE] [--json] [--quiet]\n",
          "  --log FILE  ", "kxload station firmware.hex"}},
        {{"start", "--help"}, {"usage: kxload start -d DEV flash1|flash2|ram [--json]\n", "  flash1|flash2|ram  "}},
        {{"stop", "--help"}, {"usage: kxload stop -d DEV [--json]\n"}},
        {{"read", "--help"}, {"usage: kxload read -d DEV ADDR [--json]\n", "  ADDR  "}},
        {{"write", "--help"}, {"usage: kxload write -d DEV ADDR BYTE [--json]\n", "  BYTE  "}},
        {{"check", "--help"}, {"usage: kxload check FILE [--layout F1S,F1E,F2S,F2E,RS,RE] [--json]\n",
                               "  --layout F1S,F1E,F2S,F2E,RS,RE  "}},
        {{"help", "write"}, {"usage: kxload write -d DEV ADDR BYTE [--json]\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        Outcome run = Run(c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        // Every command's help has a -h, --help line and an examples section whose lines start
        // with kxload.
        EXPECT_NE(run.out.find("\n  -h, --help  "), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\nexamples:\n  kxload "), std::string::npos) << run.out;
        for (const char* text : c.says) EXPECT_NE(run.out.find(text), std::string::npos) << text << "\n" << run.out;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);) {
            // Only usage lines may pass 79 characters, so the rest of the help fits an 80-column
            // terminal.
            EXPECT_TRUE(line.starts_with("usage: ") || line.size() <= 79) << line;
        }
    }
}

}  // namespace
