// HEX files as the usual tools write them: GNU objcopy from a linked program or
// a binary, srec_cat in its segmented and linear forms, a hand-merged file that
// mixes both, and small files of the same kinds kept in tests/image/data.
// Each is read as the dialog reads it and compared with what srec_info and
// srec_cat themselves make of the same file.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tests/RunShell.h"
#include "tests/image/HexFixture.h"

namespace {

// A small program with an entry point: code, a jump back and some data.
const char kProgramSource[] =
    ".text\n.globl start\nstart:\n"
    "  .byte 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20\n  jmp start\n"
    ".data\n  .long 0x11223344\n";

struct ToolCase {
    const char* name;
    // Shell commands run in a fresh directory holding program.s and data.bin
    // (70000 bytes); $FIXTURES is tests/image/data.  They leave out.hex.
    const char* commands;
    std::vector<std::string> messages;  // empty: the read succeeds
};

void PrintTo(const ToolCase& c, std::ostream* out) { *out << c.name; }

#define LINK_PROGRAM(text, data)                                                       \
    "as -o program.o program.s && ld -Ttext=" text " -Tdata=" data                    \
    " -e start --no-warn-rwx-segments -o program.elf program.o && "

const ToolCase kCases[] = {
    // Segment bases (type 02) and a segmented start address (type 03), CR LF.
    {"ObjcopyProgram", LINK_PROGRAM("0x10000", "0x10400") "objcopy -O ihex program.elf out.hex", {}},
    // Above 1 MiB objcopy writes linear bases (04) and a linear start (05).
    {"ObjcopyProgramAbove1MiB", LINK_PROGRAM("0x100000", "0x100400") "objcopy -O ihex program.elf out.hex",
     {kFirmwareWarning}},
    // A binary across two 64 KiB segments with a start address.
    {"ObjcopyBinary",
     "objcopy -I binary -O ihex --change-addresses 0x8000 --set-start 0x8000 data.bin out.hex", {}},
    {"SrecCatSegmented",
     "srec_cat data.bin -binary -offset 0x1fff0 -o out.hex -intel -address-length=3 "
     "-execution-start-address=0x20000",
     {}},
    {"SrecCatLinear",
     "srec_cat '(' data.bin -binary -offset 0x1fff0 ')' '(' data.bin -binary -crop 0 300 -offset 0x40000 ')' "
     "-o out.hex -intel -address-length=4 -execution-start-address=0x1fff0",
     {}},
    // A linear file with its end record dropped, then a segmented one: the
    // segment records must not stack on the last linear base.
    {"LinearThenSegmentedMerged",
     "srec_cat data.bin -binary -crop 0 300 -offset 0x30000 -o linear.hex -intel -address-length=4 && "
     "srec_cat data.bin -binary -crop 0 300 -offset 0x1fff0 -o segmented.hex -intel -address-length=3 && "
     "grep -v ':00000001FF' linear.hex > out.hex && cat segmented.hex >> out.hex",
     {}},
    {"CommittedObjcopyProgram", "cp \"$FIXTURES/objcopy-program.hex\" out.hex", {}},
    {"CommittedSrecCatLinear", "cp \"$FIXTURES/srec_cat-linear.hex\" out.hex", {}},
    {"CommittedMixedBases", "cp \"$FIXTURES/mixed-bases.hex\" out.hex", {}},
};

// What srec_info reports of a file's data.
struct DataRange {
    uint32_t min = 0xFFFFFFFF, max = 0, byteCount = 0;
};

// What the command prints; the test fails when it does not succeed.
std::string RunAndCapture(const std::string& command) {
    const ShellOutcome outcome = RunShell(command);
    EXPECT_TRUE(outcome.Succeeded()) << command << "\n" << outcome.output;
    return outcome.output;
}

// Reads "Data:   010000 - 010015" and the continuation lines below it.
DataRange SrecInfoRange(const std::string& path) {
    std::istringstream lines(RunAndCapture("srec_info '" + path + "' -intel 2>/dev/null"));
    DataRange range;
    bool inData = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Data:", 0) == 0) {
            inData = true;
            line.erase(0, 5);
        }
        unsigned first, last;
        if (!inData || std::sscanf(line.c_str(), " %x - %x", &first, &last) != 2) continue;
        range.min = std::min<uint32_t>(range.min, first);
        range.max = std::max<uint32_t>(range.max, last);
        range.byteCount += last - first + 1;
    }
    return range;
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ToolFiles : public HexFileTest, public ::testing::WithParamInterface<ToolCase> {
protected:
    void SetUp() override {
        HexFileTest::SetUp();
        WriteFile("program.s", kProgramSource);
        std::string data(70000, '\0');
        uint32_t state = 12345;
        for (char& byte : data) {
            state = state * 1103515245 + 12345;
            byte = static_cast<char>(state >> 16);
        }
        WriteFile("data.bin", data);
    }

    // Runs the commands in the test's directory; fails, never skips, when a
    // tool is missing.
    void Make(const char* commands) {
        RunAndCapture("cd '" + PathOf("") + "' && FIXTURES='" KX_TEST_SOURCE_DIR "/tests/image/data' && " + commands +
                      " 2>&1");
    }
};

TEST_P(ToolFiles, ReadLikeSrecInfoAndSrecCat) {
    Make(GetParam().commands);
    const std::string hex = PathOf("out.hex");
    const DataRange expected = SrecInfoRange(hex);
    ASSERT_GT(expected.byteCount, 0u) << "srec_info found no data in " << hex;

    ReadPath(hex);
    EXPECT_EQ(observer.messages, GetParam().messages);
    EXPECT_EQ(result.imageMin, expected.min);
    EXPECT_EQ(result.imageMax, expected.max);
    EXPECT_EQ(result.imageByteCount, expected.byteCount);

    // srec_cat's own binary of the file, gaps filled with 0xFF, from address 0.
    RunAndCapture("srec_cat '" + hex + "' -intel -fill 0xFF -over '" + hex + "' -intel -o '" + PathOf("out.bin") +
                  "' -binary 2>&1");
    const std::string binary = FileBytes(PathOf("out.bin"));
    ASSERT_EQ(binary.size(), size_t{expected.max} + 1);
    EXPECT_EQ(std::memcmp(binary.data() + expected.min, image() + expected.min, binary.size() - expected.min), 0)
        << "the image differs from srec_cat's binary between the lowest and highest address";
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolFiles, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
