// kxload check FILE [--layout F1S,F1E,F2S,F2E,RS,RE] [--json]: reads a HEX file
// with the loader's reader and tells its range, size and fit.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "image/HexImage.h"
#include "tools/kxload/Commands.h"
#include "tools/kxload/HexRead.h"
#include "tools/kxload/Options.h"
#include "tools/kxload/Text.h"

namespace kxload {

namespace {

// The exit statuses of check: 0 fits (or no layout was given), 1 does not fit, 2 the file could
// not be read.
constexpr int kFits = 0;
constexpr int kDoesNotFit = 1;
constexpr int kNotRead = 2;

std::optional<MemoryBlockAddresses> ParseLayout(std::string_view text) {
    uint32_t values[6];
    for (int i = 0; i < 6; ++i) {
        size_t comma = text.find(',');
        // A comma must follow each of the first five values and none may follow the sixth, so
        // exactly six values pass: "10000,4FFFF,50000,8FFFF,90000,BFFFF".
        if ((comma == std::string_view::npos) != (i == 5)) return std::nullopt;
        auto value = ParseHexNumber(text.substr(0, comma));
        if (!value) return std::nullopt;
        values[i] = *value;
        // The sixth value takes the rest of the text, so the view is emptied.
        text.remove_prefix(i == 5 ? text.size() : comma + 1);
    }
    return MemoryBlockAddresses{values[0], values[1], values[2], values[3], values[4], values[5]};
}

struct CheckArguments {
    std::string file;
    std::optional<MemoryBlockAddresses> layout;
    bool json = false;
};

std::optional<CheckArguments> ParseArguments(int argc, char** argv) {
    CheckArguments args;
    bool haveFile = false;
    // Options and the file may come in any order. A second file, an unknown "--" option, or
    // "--layout" as the last argument with no value all fail.
    for (int i = 0; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::optional<std::string_view> layoutText;
        if (arg == "--json") {
            args.json = true;
        } else if (arg == "--layout" && i + 1 < argc) {
            layoutText = argv[++i];
        } else if (arg.starts_with("--layout=")) {
            layoutText = arg.substr(std::strlen("--layout="));
        } else if (!arg.starts_with("--") && !haveFile) {
            args.file = arg;
            haveFile = true;
        } else {
            return std::nullopt;
        }
        if (layoutText) {
            // When --layout is given twice, the last one counts, but each one must parse.
            args.layout = ParseLayout(*layoutText);
            if (!args.layout) {
                std::fprintf(stderr, "kxload: --layout wants six hexadecimal addresses, not '%.*s'\n",
                             static_cast<int>(layoutText->size()), layoutText->data());
                return std::nullopt;
            }
        }
    }
    if (!haveFile) return std::nullopt;
    return args;
}

// Reports every field even when the file was not read; the block is -1 in that case.
int PrintJson(int status, const HexReadResult& r, int32_t block, const std::string& message) {
    JsonObject object;
    object.Number("exitStatus", status)
        .Number("min", r.imageMin)
        .Number("max", r.imageMax)
        .Number("size", r.imageSize)
        .Number("byteCount", r.imageByteCount)
        .Number("block", block)
        .Text("message", Cp1252ToUtf8(message));
    std::printf("%s\n", object.Json().c_str());
    return status;
}

void PrintText(const HexReadResult& r, bool withFit) {
    std::printf("min:       0x%X\nmax:       0x%X\nsize:      %u\nbyteCount: %u\n", r.imageMin, r.imageMax,
                r.imageSize, r.imageByteCount);
    // The block and message only mean something after a fit, so they are printed only when a
    // layout was given.
    if (withFit)
        std::printf("block:     %d\nmessage:   %s\n", r.downloadBlock, Cp1252ToUtf8(r.fitMessage).c_str());
}

}  // namespace

int RunCheck(int argc, char** argv) {
    std::optional<CheckArguments> args = ParseArguments(argc, argv);
    if (!args) return kWrongArguments;

    ImageBuffer image;
    HexReadResult result;
    CollectingObserver observer;
    ReadHexImage(args->file, image.get(), kImageBufferSize, result, observer);

    // When the read fails, the reader's messages go to stderr. Without --json nothing is printed
    // on stdout and the status is 2.
    if (result.hexReadError != 0) {
        const std::string joined = JoinHexMessages(observer);
        if (!joined.empty()) std::fprintf(stderr, "%s\n", Cp1252ToUtf8(joined).c_str());
        return args->json ? PrintJson(kNotRead, result, -1, joined) : kNotRead;
    }
    // Overlaps are warned of before the fit, whether or not a layout was given.
    WarnOfOverlaps(result);
    if (args->layout) FitHexImage(result, *args->layout);
    // Without a layout there is no fit to fail, so a file that was read counts as fitting.
    const int status = !args->layout || result.downloadReady ? kFits : kDoesNotFit;
    if (args->json) return PrintJson(status, result, result.downloadBlock, result.fitMessage);
    PrintText(result, args->layout.has_value());
    return status;
}

}  // namespace kxload
