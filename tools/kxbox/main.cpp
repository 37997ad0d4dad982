// kxbox: runs one virtual box on a pseudo-terminal until SIGINT or SIGTERM.
// The first line of output is the slave path; point KXLIB_COM1 at it:
//   KXLIB_COM1=$(kxbox | head -1) ...   or read the line from a script.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "sim/DemoBox.h"
#include "sim/platform/posix/VirtualBoxPty.h"

namespace {

// The text goes to stdout for --help and to stderr after a bad argument.
void Usage(FILE* out) {
    std::fputs(
        "usage: kxbox [options]\n"
        "Runs a virtual Tavo Interface on a pseudo-terminal; prints its path first.\n"
        "  --kind tavo|lim|lumic   kind of box (default tavo)\n"
        "  --firmware A.B.C.D      firmware version (default 1.58.0.3)\n"
        "  --serial HEX            first serial number (default 12AB34CD)\n"
        "  --baud N                pace every byte at N baud, 10 bit times a byte\n"
        "  --empty                 no demo program in Flash 1\n"
        "  --help                  this text\n",
        out);
}

// `kind` is only written when the text is recognised; any other text leaves it as it was and
// returns false.
bool ParseKind(const std::string& text, kxsim::BoxKind& kind) {
    if (text == "tavo") kind = kxsim::BoxKind::TavoInterface;
    else if (text == "lim") kind = kxsim::BoxKind::TavoInterfaceLim;
    else if (text == "lumic") kind = kxsim::BoxKind::LumicInterface;
    else return false;
    return true;
}

bool ParseNumber(const char* text, int base, unsigned long max, unsigned long& value) {
    char* end = nullptr;
    // strtoul only sets errno on an error, so errno is cleared first, which lets an overflow be
    // told from a leftover value.
    errno = 0;
    value = std::strtoul(text, &end, base);
    // Refuses an empty text (end == text), trailing characters (*end != '\0'), and anything above
    // `max`: for example "12AB34CDx" fails and "12AB34CD" passes.
    return errno == 0 && end != text && *end == '\0' && value <= max;
}

// Status 2 marks a usage error, while 1 is kept for failures once the box is running.
int Fail(const char* what, const char* value) {
    std::fprintf(stderr, "kxbox: %s: %s\n", what, value);
    Usage(stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The stop signals are taken by sigwait at the end; blocked from the
    // start, so none is lost and the pty's thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    kxsim::BoxIdentity identity = kxsim::DemoIdentity();
    unsigned baud = 0;
    bool demoProgram = true;

    // Options may come in any order; a repeated option takes its last value.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help") {
            Usage(stdout);
            return 0;
        }
        if (option == "--empty") {
            demoProgram = false;
            continue;
        }
        // Every option other than --help and --empty takes the next argument as its value, so an
        // option given last with no value is refused.
        if (i + 1 >= argc) return Fail("missing value for", argv[i]);
        const char* value = argv[++i];
        unsigned long number = 0;
        if (option == "--kind") {
            if (!ParseKind(value, identity.kind)) return Fail("unknown kind", value);
        } else if (option == "--firmware") {
            if (!kxsim::ParseFirmwareText(value, identity.firmwareVersion)) return Fail("bad firmware version", value);
        } else if (option == "--serial") {
            if (!ParseNumber(value, 16, 0xFFFFFFFFul, number)) return Fail("bad serial number", value);
            identity.serialNumbers[0] = static_cast<uint32_t>(number);
        } else if (option == "--baud") {
            // 0 is refused here, so the default baud of 0 can only mean that --baud was not given.
            if (!ParseNumber(value, 10, 4000000ul, number) || number == 0) return Fail("bad baud rate", value);
            baud = static_cast<unsigned>(number);
        } else {
            // `i` already points at the value, so argv[i - 1] is the unknown option itself.
            return Fail("unknown option", argv[i - 1]);
        }
    }

    try {
        auto box = std::make_shared<kxsim::VirtualBox>(identity, kxsim::DemoLayout());
        // Without --empty, Flash 1 holds the demo program.
        if (demoProgram) kxsim::StoreDemoProgram(*box);
        kxsim::VirtualBoxPty pty(box, baud);
        // The path is the only thing written to stdout, so `head -1` or a script reading one line
        // gets it.
        std::printf("%s\n", pty.SlavePath().c_str());
        // The flush is needed because stdout into a pipe is fully buffered, and the process keeps
        // running until a signal arrives.
        std::fflush(stdout);
        std::fprintf(stderr, "kxbox: firmware %s, serial %08X%s; stop with Ctrl-C\n",
                     kxsim::FirmwareText(identity.firmwareVersion).c_str(), identity.serialNumbers[0],
                     demoProgram ? ", demo program in Flash 1" : "");
        int signal = 0;
        // Blocks until SIGINT or SIGTERM. Leaving the try block then destroys the pty before the
        // box.
        sigwait(&stopSignals, &signal);
    } catch (const std::exception& e) {
        // A failure while building the box or the pty ends the program with status 1.
        std::fprintf(stderr, "kxbox: %s\n", e.what());
        return 1;
    }
    return 0;
}
