// Texts kxload did not write itself (program names stored in a shared box,
// paths from the environment and the ports file, file names, device names
// and numbers typed by a user) in every command, as text and as JSON: the
// text never drives the terminal, the JSON always parses.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "tests/kxload/KxloadRun.h"

namespace {

using kxloadtest::KxloadTest;
using kxloadtest::Outcome;
using kxloadtest::Pattern;

constexpr uint32_t kFlash2 = 0x50000;

// Names a stranger could leave in a box: terminal commands, a forged line,
// Windows-1252 bytes without a character.
const std::string kRetitleAndClear = "\x1B]0;owned\x07\x1B[2J";
const std::string kForgedLine = "Demo\nrunning:        none";

// Strict UTF-8, by the C library's converter.
bool IsUtf8(const std::string& text) {
    iconv_t convert = iconv_open("UTF-32LE", "UTF-8");
    std::string in = text;
    std::vector<char> out(4 * text.size() + 4);
    char* inAt = in.data();
    char* outAt = out.data();
    size_t inLeft = in.size(), outLeft = out.size();
    const size_t result = iconv(convert, &inAt, &inLeft, &outAt, &outLeft);
    iconv_close(convert);
    return result != static_cast<size_t>(-1) && inLeft == 0;
}

// What reaches a terminal: valid UTF-8 without a control character other
// than the line ends, and no C1 control (U+0080..U+009F).
void ExpectHarmless(const std::string& text, const std::string& where) {
    EXPECT_TRUE(IsUtf8(text)) << where << ": " << text;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        EXPECT_FALSE((byte < 0x20 && byte != '\n') || byte == 0x7F) << where << " byte " << i << ": " << text;
        EXPECT_FALSE(byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
            << where << " byte " << i << ": " << text;
    }
}

class KxloadHostileTexts : public KxloadTest {};

TEST_F(KxloadHostileTexts, EveryCommandEscapesTextAndKeepsJsonValid) {
    StartBox();
    Box().StoreProgram(1, kRetitleAndClear, Pattern(256));
    Box().StoreProgram(2, kForgedLine + "\x81\x9B", Pattern(256));
    // A path that is no UTF-8 in the ports file, one with a command in the environment.
    std::filesystem::create_directories(dir.Path("home/.config/kxlib"));
    dir.Write("home/.config/kxlib/ports", "COM2=/dev/pts/\xFF\xFE" + kRetitleAndClear + "\n");
    env.erase("KXLIB_COM2");
    env["KXLIB_COM3"] = dir.Path("port\x1B[2J\xC0\xAF");
    const std::string hexName = "\x1B[2J\xE2\x80\xAEprog\xFF.hex";
    const std::string hex = HexFile(hexName, kFlash2, Pattern(300));

    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"ports"}, 0},
        {{"list"}, 0},
        {{"info", "-d", "COM1"}, 0},
        {{"info", "-d", "COM2"}, 3},
        {{"info", "-d", "COM3"}, 3},
        {{"info", "-d", "usb:\xFF" + kRetitleAndClear}, 3},
        {{"download", hex, "-d", "COM1"}, 0},
        {{"download", hex, "-d", "COM1", "--name", kRetitleAndClear + "\xE0\x80\xA2"}, 0},
        {{"download", dir.Path("no\x1B[2J\xFF.hex"), "-d", "COM1"}, 2},
        {{"download", hex, "-d", "COM1", "--block", "\x1B[2J"}, 2},
        {{"start", "-d", "COM\xFF", "flash2"}, 2},
        {{"start", "-d", "COM1", "ram\x1B[2J"}, 2},
        {{"stop", "-d", "usb:\x1B[2J"}, 3},
        {{"read", "-d", "COM1", "\xFF\x1B[2J"}, 2},
        {{"write", "-d", "COM1", "10", "\x07"}, 2},
        {{"check", hex}, 0},
        {{"check", hex, "--layout", "\x1B[2J"}, 2},
        {{"check", dir.Path("\x1B]0;x\x07.hex")}, 2},
        {{"\x1B[2J"}, 2},
    };
    for (const auto& c : cases) {
        const std::string label = c.args[0] + " " + (c.args.size() > 1 ? c.args.back() : "");
        SCOPED_TRACE(label);
        Outcome text = Run(c.args);
        EXPECT_EQ(text.status, c.status) << text.err;
        ExpectHarmless(text.out, "standard output");
        ExpectHarmless(text.err, "standard error");

        std::vector<std::string> json = c.args;
        json.insert(json.begin() + 1, "--json");  // the fixture checks it against the schema
        Outcome asJson = Run(json);
        EXPECT_EQ(asJson.status, c.status) << asJson.err;
        ExpectHarmless(asJson.err, "standard error with --json");
    }

    // The stored names come out escaped, not lost.
    Box().StoreProgram(1, kRetitleAndClear, Pattern(256));
    Outcome info = Run({"info", "-d", "COM1"});
    EXPECT_NE(info.out.find("flash2 program: \"\\x1b]0;owned\\x07\\x1b[2J\"\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("ram program:    \"Demo\\x0arunning:        none\xEF\xBF\xBD\xE2\x80\xBA\"\n"),
              std::string::npos)
        << "0x81 has no character in Windows-1252 (U+FFFD), 0x9B is a quotation mark\n"
        << info.out;
}

}  // namespace
