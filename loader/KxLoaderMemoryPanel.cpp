// The memory read/write panel: ten bytes read from a typed address, one byte
// written.
#include "loader/FormatText.h"
#include "loader/ControlIds.h"
#include "loader/HexInput.h"
#include "loader/KxLoaderDlg.h"
#include "loader/LoaderTexts.h"

namespace {

constexpr uint32_t kMemoryReadSize = 64;
constexpr int kBytesShown = 10;
constexpr uint32_t kLargestByte = 0xFF;
// A message repeats at most this much of what was typed.
constexpr size_t kEchoedCharacters = 32;

std::string Echoed(const std::string& text) {
    return text.size() <= kEchoedCharacters ? text : text.substr(0, kEchoedCharacters) + "...";
}

}  // namespace

// A field that holds no number is refused with a message, and nothing is
// read or written: a mistyped "9z0" must not become row 090.  An empty read
// address reads from 0, as it always did; an empty write field is refused,
// so that no write goes out that the user did not type.
std::optional<uint32_t> KxLoaderDlg::TypedHexNumber(const std::string& text, const texts::FieldName& field,
                                                    bool emptyIsZero) {
    switch (CheckHexInput(text)) {
    case HexInput::Number: return ParseHexNumber(text);
    case HexInput::Empty:
        if (emptyIsZero) return 0;
        view_.ShowMessage(FormatText(texts::EmptyHexFieldFormat, field.german, field.english));
        return std::nullopt;
    case HexInput::NotANumber:
        const std::string echoed = Echoed(text);
        view_.ShowMessage(
            FormatText(texts::NotAHexNumberFormat, field.german, echoed.c_str(), field.english, echoed.c_str()));
        return std::nullopt;
    }
    return std::nullopt;
}

void KxLoaderDlg::ReadMemoryRow() {
    view_.ExchangeData(true);
    const std::optional<uint32_t> typed = TypedHexNumber(fields_.readAddressText, texts::AddressField, true);
    if (!typed) {
        view_.ExchangeData(false);
        return;
    }
    const uint32_t address = *typed;
    uint8_t buffer[kMemoryReadSize] = {};
    const uint32_t result = GetKxMemoryData(state_.deviceHandle, buffer, kMemoryReadSize, address);
    if (result != 0) {
        ReportKxError("GetKxMemoryData", result);  // the grid keeps what it showed
    } else {
        for (int k = 0; k < kBytesShown; ++k) {
            SetText(ctl::ByteColumnLabel[k], FormatText(texts::ByteFormat, (address + k) & 0xF));
        }
        SetText(ctl::ReadRowAddress, FormatText(texts::RowAddressFormat, address));
        for (int k = 0; k < kBytesShown; ++k) {
            SetText(ctl::ByteValue[k], FormatText(texts::ByteFormat, buffer[k]));
        }
    }
    view_.ExchangeData(false);
}

void KxLoaderDlg::WriteMemoryByte() {
    view_.ExchangeData(true);
    const std::optional<uint32_t> address = TypedHexNumber(fields_.writeAddressText, texts::AddressField, false);
    const std::optional<uint32_t> value =
        address ? TypedHexNumber(fields_.writeDataText, texts::DataField, false) : std::nullopt;
    // Only a byte is written: a longer number would lose its upper digits.
    if (value && *value > kLargestByte) view_.ShowMessage(texts::NotAByteValue);
    if (value && *value <= kLargestByte) {
        const uint32_t result = WriteKxMemoryData(state_.deviceHandle, *value, *address);
        if (result != 0) ReportKxError("WriteKxMemoryData", result);
    }
    view_.ExchangeData(false);
}
