// The memory read/write panel: ten bytes read from a typed address, one byte
// written.
#include "loader/FormatText.h"
#include "loader/ControlIds.h"
#include "loader/KxLoaderDlg.h"
#include "loader/LoaderTexts.h"

namespace {

constexpr uint32_t kMemoryReadSize = 64;
constexpr int kBytesShown = 10;
constexpr uint32_t kLargestByte = 0xFF;

}  // namespace

void KxLoaderDlg::ReadMemoryRow() {
    view_.ExchangeData(true);
    const uint32_t address = ParseHexNumber(fields_.readAddressText);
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
    const uint32_t address = ParseHexNumber(fields_.writeAddressText);
    const uint32_t value = ParseHexNumber(fields_.writeDataText);
    // Only a byte is written: a longer number would lose its upper digits.
    if (value > kLargestByte) {
        view_.ShowMessage(texts::NotAByteValue);
        view_.ExchangeData(false);
        return;
    }
    const uint32_t result = WriteKxMemoryData(state_.deviceHandle, value, address);
    if (result != 0) ReportKxError("WriteKxMemoryData", result);
    view_.ExchangeData(false);
}
