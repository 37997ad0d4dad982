// kxload start, stop, read and write on the serial box and on USB.
#include <gtest/gtest.h>

#include "tests/kxload/KxloadRun.h"

namespace {

using kxloadtest::KxloadTest;
using kxloadtest::Outcome;

// Adds nothing: the tests drive KxloadTest's simulated box through Run and inspect it with Box().
class KxloadCommands : public KxloadTest {};

TEST_F(KxloadCommands, StartAndStopOnTheSerialBox) {
    StartBox();
    Outcome start = Run({"start", "-d", "COM1", "flash1"});
    EXPECT_EQ(start.status, 0) << start.err;
    EXPECT_EQ(start.out, "started the program in Flash 1\n");
    // Mode 1 with program 0 means flash1 runs; InfoTellsWhichProgramRuns pairs index 1 with flash2
    // the same way.
    EXPECT_EQ(Box().State().mode, 1);
    EXPECT_EQ(Box().State().program, 0);

    // The box refuses a second start; the library's name and both texts say why.
    Outcome again = Run({"start", "-d", "COM1", "flash2", "--json"});
    EXPECT_EQ(again.status, 1);
    // A refusal by the box exits 1; stderr names the library call, the constant and its code, and
    // the JSON repeats them with the code in decimal: 0xE0001600 is 3758102016.
    EXPECT_NE(again.err.find("kxload: StartKxProgram: KXLIB_INFO_PROGRAM_0_IS_RUNNING (0xE0001600)\n"),
              std::string::npos)
        << again.err;
    EXPECT_TRUE(again.out.ends_with(
        "\"block\": \"flash2\", \"error\": {\"message\": \"StartKxProgram: KXLIB_INFO_PROGRAM_0_IS_RUNNING "
        "(0xE0001600)\\nFLASH1 Program is running\", \"function\": \"StartKxProgram\", \"code\": 3758102016, "
        "\"name\": \"KXLIB_INFO_PROGRAM_0_IS_RUNNING\", \"text\": \"FLASH1 Program is running\"}}\n"))
        << again.out;

    EXPECT_EQ(Run({"stop", "-d", "COM1"}).status, 0);
    EXPECT_EQ(Box().State().mode, 0);
    // Stopping with nothing running is a box refusal too, so exit 1 rather than a usage error.
    Outcome stopAgain = Run({"stop", "-d", "COM1"});
    EXPECT_EQ(stopAgain.status, 1);
    EXPECT_NE(stopAgain.err.find("KXLIB_ERR_IF_NO_PROGRAM_IS_RUNNING"), std::string::npos) << stopAgain.err;
}

TEST_F(KxloadCommands, EmptyBlockCannotStart) {
    StartBox();
    Outcome run = Run({"start", "-d", "COM1", "ram"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("KXLIB_ERR_IF_NO_PROGRAM (0xE00012E0)"), std::string::npos) << run.err;
}

TEST_F(KxloadCommands, WriteThenReadOnEachLink) {
    StartBox();
    // The same byte goes out over the serial link, a USB device and a radio device; each must
    // succeed and report address 589840 (0x90010) and value 165 (0xA5).
    for (const char* device : {"COM1", "usb:0", "usb:3"}) {
        SCOPED_TRACE(device);
        Outcome write = Run({"write", "-d", device, "0x90010", "A5", "--json"});
        EXPECT_EQ(write.status, 0) << write.err;
        EXPECT_TRUE(write.out.starts_with("{\"command\": \"write\", \"exitStatus\": 0, \"device\": \"" +
                                          std::string(device) + "\", \"link\": "))
            << write.out;
        EXPECT_TRUE(write.out.ends_with(", \"address\": 589840, \"value\": 165}\n")) << write.out;
    }
    EXPECT_EQ(Box().Peek(0x90010), 0xA5);

    Box().Poke(0x90000, 'K');
    Box().Poke(0x90001, 'x');
    // K and x are 0x4B and 0x78; read dumps 64 bytes from the address, 16 a line, with a six-digit
    // hex address and the printable characters on the right, dots for the rest.
    Outcome read = Run({"read", "-d", "COM1", "90000"});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(read.out,
              "090000  4B 78 00 00 00 00 00 00 00 00 00 00 00 00 00 00  |Kx..............|\n"
              "090010  A5 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  |................|\n"
              "090020  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  |................|\n"
              "090030  00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00  |................|\n");

    Outcome json = Run({"read", "-d", "usb:0", "10000", "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find(", \"address\": 65536, \"bytes\": [3, 10, 17, "), std::string::npos) << json.out;
}

TEST_F(KxloadCommands, AddressTheBoxRefuses) {
    StartBox();
    // FFFFF lies past every block in the layout info reports, so the box answers with an error and
    // kxload exits 1, not 2: the address itself parsed.
    Outcome run = Run({"read", "-d", "COM1", "FFFFF"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("KXLIB_ERR_IF_MEM_ADDRESS"), std::string::npos) << run.err;
}

}  // namespace
