#include "loader/ShownTexts.h"

#include <algorithm>
#include <functional>
#include <iterator>

#include "image/HexImage.h"
#include "loader/ControlIds.h"
#include "loader/DeviceReads.h"
#include "loader/DownloadProgress.h"
#include "loader/FormatText.h"
#include "loader/InfoTexts.h"
#include "loader/LoaderTexts.h"

namespace {

using Texts = std::vector<std::string>;

// The largest address the memory panel reads a row from (the library refuses
// 0xFFFFF and above).
constexpr uint32_t kLargestRowAddress = 0xFFFFE;

// Numbers with as many digits as largest, all of them the same digit, once
// for every digit of the base.
std::vector<uint32_t> SameDigitNumbers(uint32_t largest, uint32_t base) {
    uint64_t ones = 0;
    for (uint64_t rest = largest; rest != 0; rest /= base) ones = ones * base + 1;
    std::vector<uint32_t> numbers;
    for (uint32_t digit = 0; digit < base; ++digit) numbers.push_back(static_cast<uint32_t>(ones * digit));
    return numbers;
}

Texts Formatted(const char* format, uint32_t largest, uint32_t base) {
    Texts texts;
    for (uint32_t n : SameDigitNumbers(largest, base)) texts.push_back(FormatText(format, n));
    return texts;
}

// The dialog stays connected only to an interface; for any other box the
// type goes back to none.
Texts DeviceTypes() {
    Texts texts = {DeviceTypeText(0)};
    for (const texts::DeviceTypeLabel& entry : texts::DeviceTypeLabels) {
        if (KindOfDevice(entry.type) == DeviceKind::Interface) texts.push_back(entry.label);
    }
    return texts;
}

Texts SerialNumbers() {
    Texts texts = Formatted(texts::SerialNumberFormat, UINT32_MAX, 16);
    texts.push_back(SerialNumberText(false, 0));
    return texts;
}

// A byte has three decimal places at most: every byte value, in every part.
Texts FirmwareVersions() {
    Texts texts;
    for (int v = 0; v <= UINT8_MAX; ++v) {
        const auto b = static_cast<uint8_t>(v);
        texts.push_back(FirmwareText(FirmwareVersion{b, b, b, b}));
    }
    return texts;
}

Texts VersionLines() {
    Texts texts;
    for (uint32_t v = 0; v <= UINT8_MAX; ++v) texts.push_back(VersionLineText(v << 8 | v));
    return texts;
}

// Every message of a fit: fits, too big and wrong start, for each block.
Texts FitMessages() {
    MemoryBlockAddresses blocks;
    blocks.flash1Start = 0x10000, blocks.flash1End = 0x4FFFF;
    blocks.flash2Start = 0x50000, blocks.flash2End = 0x8FFFF;
    blocks.ramStart = 0x90000, blocks.ramEnd = 0xBFFFF;
    Texts texts = {texts::Blank};
    for (uint32_t start : {blocks.flash1Start, blocks.flash2Start, blocks.ramStart}) {
        texts.push_back(FitMemoryBlock(start, start, blocks).message);
        texts.push_back(FitMemoryBlock(start, UINT32_MAX, blocks).message);
    }
    texts.push_back(FitMemoryBlock(0, 0, blocks).message);
    return texts;
}

// Bytes written twice: at most one for every two characters of the largest
// file read, and an address below the firmware area; every digit in each place.
Texts OverlapNotes() {
    Texts texts;
    for (uint32_t count : SameDigitNumbers(static_cast<uint32_t>(kLargestHexFile / 2), 10))
        for (uint32_t address : SameDigitNumbers(kFirmwareAreaStart - 1, 16))
            texts.push_back(FormatText(texts::OverlapFormat, count, address));
    return texts;
}

Texts ImageAddresses() {
    Texts texts = Formatted(texts::ZeroAddressFormat, kImageBufferSize - 1, 16);
    const Texts progress = Formatted(texts::ProgressAddressFormat, kImageBufferSize - 1, 16);
    texts.insert(texts.end(), progress.begin(), progress.end());
    return texts;
}

// A download of up to five digits of blocks, at a rate of up to three digits
// of kB/s with up to three digits of minutes left.
Texts DownloadFigures() {
    Texts texts;
    for (uint32_t digit = 0; digit < 10; ++digit) {
        const uint32_t blocks = digit * 11111;
        texts.push_back(BlocksText(blocks, blocks));
        const uint64_t bytesPerSecond = uint64_t{digit} * 111100;
        const uint64_t secondsLeft = uint64_t{digit} * (111 * 60 + 11);
        texts.push_back(RateText(bytesPerSecond, 1.0, bytesPerSecond * secondsLeft));
    }
    return texts;
}

struct ShownIn {
    std::vector<int> ids;
    std::function<Texts()> texts;
};

template <size_t N, size_t M>
std::vector<int> Ids(const int (&first)[N], const int (&second)[M]) {
    std::vector<int> ids(std::begin(first), std::end(first));
    ids.insert(ids.end(), std::begin(second), std::end(second));
    return ids;
}

const std::vector<ShownIn>& Table() {
    static const std::vector<ShownIn> table = {
        {{ctl::VersionLine}, VersionLines},
        {{ctl::DeviceTypeText}, DeviceTypes},
        {{ctl::SerialNumberText}, SerialNumbers},
        {{ctl::FirmwareText}, FirmwareVersions},
        {Ids(ctl::StartAddress, ctl::EndAddress),
         [] { return Formatted(texts::AddressFormat, kImageBufferSize - 1, 16); }},
        {Ids(ctl::ByteColumnLabel, ctl::ByteValue), [] { return Formatted(texts::ByteFormat, UINT8_MAX, 16); }},
        {{ctl::ReadRowAddress}, [] { return Formatted(texts::RowAddressFormat, kLargestRowAddress, 16); }},
        {{ctl::MinAddress, ctl::MaxAddress}, ImageAddresses},
        {{ctl::Size}, [] { return Formatted(texts::CountFormat, kImageBufferSize, 10); }},
        {{ctl::FitMessage}, FitMessages},
        {{ctl::DownloadStatus},
         [] {
             Texts texts = OverlapNotes();
             texts.insert(texts.end(), {texts::Blank, texts::Wait, texts::DownloadOk, texts::CancelledStatus});
             return texts;
         }},
        {{ctl::DownloadFile}, [] { return Texts{texts::DownloadButton, texts::CancelButton}; }},
        {{ctl::DownloadProgress, ctl::DownloadRate}, DownloadFigures},
    };
    return table;
}

}  // namespace

std::vector<std::string> ShownTexts(int id) {
    for (const ShownIn& entry : Table()) {
        if (std::find(entry.ids.begin(), entry.ids.end(), id) != entry.ids.end()) return entry.texts();
    }
    return {};
}
