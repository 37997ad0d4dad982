/*
 * Builds every help text from the command rows and the option table. UsageLine puts the device
 * option first, then the plain arguments, then the other options. CommandHelp stacks the usage
 * line, the description, an arguments section only when there are arguments, the options, and the
 * examples. Entry lays each argument, option or command out as two wrapped columns. GeneralUsage
 * and GeneralHelp walk AllCommands in its order, and GeneralHelp appends the fixed notes on DEV,
 * timing and exit statuses.
 */
#include "tools/kxload/output/Help.h"

#include <string_view>

namespace kxload {

namespace {

// Appended unchanged at the end of GeneralHelp; it starts with a newline, so a blank line
// separates it from the commands list.
constexpr std::string_view kGeneralNotes = R"(
DEV is COM1..COM4, usb:N (N as "kxload list" shows it) or usb:SERIAL (the
serial number "kxload list" shows; a box reached by radio answers to its own).
--json prints one JSON object on standard output (docs/kxload-json.md).
--version shows the versions of kxload and of the library it loaded.
Texts of the library are shown as it gives them, German and English.

How long a download takes: on a serial line at 38400 baud about 3.5 kB/s
(a 64 kB program in about 20 s), and --verify as long again; on USB some
tens of kB/s, and over radio about 3 kB/s with --verify at about 0.6 kB/s.
Ctrl-C (or SIGTERM, SIGHUP) stops a download after the current block; the
block then holds no valid program.  A second Ctrl-C ends kxload at once.

exit status:
  0    success
  1    the box refused or a command failed (the library's code name and text
       on standard error), the image does not fit, or --verify found a
       difference
  2    bad arguments, or a file that cannot be read
  3    no such device, nothing answering (also a box that stopped answering
       during the command), or the device is in use
  129  stopped by SIGHUP (the terminal went away)
  130  interrupted by Ctrl-C (SIGINT)
  143  stopped by SIGTERM
)";

// No line from Entry passes this width, except a line holding one word longer than the room left.
constexpr size_t kHelpWidth = 79;
constexpr size_t kHelpColumn = 30;

// "  left      text", the text wrapped at word ends so that no line passes
// kHelpWidth; continued lines start at the text's column.
std::string Entry(std::string_view left, std::string_view text, size_t column) {
    std::string line = "  " + std::string(left);
    // The left part is padded to the column, but always gets at least two blanks after it. "  -d,
    // --device DEV" (18 characters) becomes 30 wide; a 29-character left part becomes 31, so its
    // text starts one further right.
    line.resize(std::max(line.size() + 2, column), ' ');
    const size_t indent = line.size();
    std::string out;
    bool lineHasWord = false;
    while (!text.empty()) {
        const size_t end = text.find(' ');
        const std::string_view word = text.substr(0, end);
        // A word that would pass kHelpWidth starts a new line at the indent, but only if the line
        // already holds a word, so an overlong word still gets placed.
        if (lineHasWord && line.size() + 1 + word.size() > kHelpWidth) {
            out += line + "\n";
            line = std::string(indent, ' ');
            lineHasWord = false;
        }
        line += (lineHasWord ? " " : "") + std::string(word);
        lineHasWord = true;
        // Drops the word and the blank after it; with no blank left, the last word takes the rest
        // of the text and the loop ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return out + line + "\n";
}

// Prefixes each line with two blanks; a trailing newline adds no empty line, since the loop ends
// once the text is used up.
std::string Indented(std::string_view lines) {
    std::string out;
    while (!lines.empty()) {
        const size_t end = lines.find('\n');
        out += "  " + std::string(lines.substr(0, end)) + "\n";
        lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    }
    return out;
}

}  // namespace

std::string UsageLine(const Command& command) {
    // The device first, as people write it: "kxload read -d COM1 10000".
    std::string line = std::string("kxload ") + command.name + OptionsUsage(command.options & kDeviceOption);
    for (const Argument& argument : command.arguments) line += std::string(" ") + argument.name;
    // Every other option follows the arguments.
    return line + OptionsUsage(command.options & ~kDeviceOption);
}

std::string CommandHelp(const Command& command) {
    std::string help = "usage: " + UsageLine(command) + "\n\n" + command.description + "\n";
    if (!command.arguments.empty()) {
        help += "\narguments:\n";
        for (const Argument& argument : command.arguments) help += Entry(argument.name, argument.help, kHelpColumn);
    }
    help += "\noptions:\n";
    // Every command gets an options section, because OptionsHelp is asked even for a command with
    // no option bits.
    for (const Argument& option : OptionsHelp(command.options)) help += Entry(option.name, option.help, kHelpColumn);
    help += "\nexamples:\n" + Indented(command.examples);
    return help;
}

std::string GeneralUsage() {
    std::string usage = "usage:\n";
    for (const Command* command : AllCommands()) usage += "  " + UsageLine(*command) + "\n";
    usage += "  kxload --help\n  kxload --version\n  kxload COMMAND --help\n";
    return usage;
}

std::string GeneralHelp() {
    std::string help = GeneralUsage() + "\ncommands:\n";
    // Command names get a 12-wide column, narrower than the 30 used for options and arguments.
    for (const Command* command : AllCommands()) help += Entry(command->name, command->summary, 12);
    return help + std::string(kGeneralNotes);
}

}  // namespace kxload
