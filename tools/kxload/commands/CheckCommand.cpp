// kxload check: reads a HEX file with the loader's reader and tells its
// range, size and, for a given layout, the memory block it fits.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "image/HexImage.h"
#include "tools/kxload/Commands.h"
#include "tools/kxload/HexRead.h"
#include "tools/kxload/Options.h"
#include "tools/kxload/output/Report.h"
#include "tools/kxload/output/Text.h"

namespace kxload {

namespace {

const Argument kFileArgument[] = {{"FILE", "the Intel HEX file"}};

// Accepts exactly six hexadecimal numbers separated by commas. Each of the first five fields must
// be followed by a comma, and the sixth must not be, so a missing field and a seventh field both
// give nullopt. For example, "10000,4FFFF,50000,8FFFF,90000,BFFFF" fills values[0..5] in that
// order.
std::optional<MemoryBlockAddresses> ParseLayout(std::string_view text) {
    uint32_t values[6];
    for (int i = 0; i < 6; ++i) {
        size_t comma = text.find(',');
        if ((comma == std::string_view::npos) != (i == 5)) return std::nullopt;
        auto value = ParseHexNumber(text.substr(0, comma));
        if (!value) return std::nullopt;
        values[i] = *value;
        // After the sixth number, the rest of the text is consumed; otherwise the field and its
        // comma are dropped.
        text.remove_prefix(i == 5 ? text.size() : comma + 1);
    }
    return MemoryBlockAddresses{values[0], values[1], values[2], values[3], values[4], values[5]};
}

// Human-readable form of the read. The block and message lines appear only when a layout was
// given, and the block shows "none" when the image did not fit.
void PrintText(const HexReadResult& r, bool withFit) {
    std::printf("min:       0x%X\nmax:       0x%X\nsize:      %u\nbyteCount: %u\n", r.imageMin, r.imageMax,
                r.imageSize, r.imageByteCount);
    if (withFit) {
        std::printf("block:     %s\nmessage:   %s\n", r.downloadReady ? MemoryBlockWord(static_cast<uint32_t>(r.downloadBlock)) : "none",
                    Shown(Cp1252ToUtf8(r.fitMessage)).c_str());
    }
}

// Status order: a bad --layout is a usage failure before the file is touched, an unreadable file
// returns kUsageStatus, and a read image that does not fit returns kFailedStatus. Otherwise it
// returns kSuccessStatus.
int Check(const Options& options, Report& report) {
    std::optional<MemoryBlockAddresses> layout;
    // The assignment inside the condition both parses and stores the layout, so a given but
    // unparsable value is refused here.
    if (options.layout && !(layout = ParseLayout(*options.layout))) {
        return report.UsageFailure("--layout wants six hexadecimal addresses, not '" + Shown(*options.layout) + "'");
    }
    const std::string& file = options.arguments[0];
    report.Fields().Text("file", file);

    ImageBuffer image;
    HexReadResult result;
    CollectingObserver observer;
    ReadHexImage(file, image.get(), kImageBufferSize, result, observer);
    // The reader's collected messages become the failure text, converted from Windows-1252 to
    // UTF-8.
    if (result.hexReadError != 0) return report.Failure(Cp1252ToUtf8(JoinHexMessages(observer)), kUsageStatus);

    report.Fields().Object("image", ImageJson(result));
    if (layout) {
        FitHexImage(result, *layout);
        // Null keeps the "block" key present in JSON when nothing fits, rather than leaving it
        // out.
        result.downloadReady ? report.Fields().Text("block", MemoryBlockWord(static_cast<uint32_t>(result.downloadBlock)))
                             : report.Fields().Null("block");
        report.Fields().Text("fitMessage", Cp1252ToUtf8(result.fitMessage));
    }
    // The report fields are filled either way; the plain text goes out only without --json.
    if (!report.Json()) PrintText(result, layout.has_value());
    // A fit failure is reported after printing, so text output still shows the range and the
    // reader's message.
    if (layout && !result.downloadReady) return report.Failure(Cp1252ToUtf8(result.fitMessage), kFailedStatus);
    return kSuccessStatus;
}

}  // namespace

// Allows only --layout and --json besides the single FILE argument.
const Command kCheckCommand = {
    "check",
    kLayoutOption | kJsonOption,
    kFileArgument,
    "reads FILE and tells its range, size and fit, without a box",
    "Reads FILE with the loader's reader and tells its lowest and highest\n"
    "address, its size and the number of data bytes; with --layout also the\n"
    "memory block the image fits.  Exits 0 when read (and fitting, when a\n"
    "layout was given), 1 when read but not fitting, 2 when not read.",
    "kxload check counter.hex\n"
    "kxload check counter.hex --layout 10000,4FFFF,50000,8FFFF,90000,BFFFF --json",
    Check,
};

}  // namespace kxload
