#include "loader/qt/DialogTemplate.h"

#include "loader/ControlIds.h"

namespace {

using K = ControlKind;

// Width and height of the column heads of the memory values panel: as wide
// as the space up to the next column.
constexpr int kHeadW = 44, kHeadH = 8;
// The ten byte columns of the read/write panel.
constexpr int kByteX[10] = {340, 355, 370, 385, 401, 415, 430, 445, 460, 475};
constexpr int kBlockX[5] = {37, 87, 137, 187, 231};

// The device information values reach to the panels' right edge, where
// nothing else stands: the device type names need more than twice the room
// of the other values, and the whole layout would otherwise have to grow
// twice as wide for them.
constexpr int kInfoValueX = 411, kInfoValueW = 575 - kInfoValueX;

#define BYTE_LABEL(k) {ctl::ByteColumnLabel[k], K::Text, "55", {kByteX[k], 169, 12, 10}}
#define BYTE_VALUE(k) {ctl::ByteValue[k], K::Text, "55", {kByteX[k], 179, 12, 10}}
#define BLOCK_START(k) {ctl::StartAddress[k], K::Text, "", {kBlockX[k], 169, 40, 8}}
#define BLOCK_END(k) {ctl::EndAddress[k], K::Text, "", {kBlockX[k], 183, 40, 8}}

constexpr ControlTemplate kControls[] = {
    // Connection choice and device information.
    {ctl::Offline, K::Radio, "OFFLINE", {9, 7, 45, 10}},
    {ctl::Com1, K::Radio, "Seriell COM1", {9, 22, 56, 10}},
    {ctl::Com2, K::Radio, "Seriell COM2", {9, 37, 57, 10}},
    {ctl::Com3, K::Radio, "Seriell COM3", {75, 22, 57, 10}},
    {ctl::Com4, K::Radio, "Seriell COM4", {75, 37, 57, 10}},
    {ctl::Usb, K::Radio, "USB", {154, 22, 31, 10}},
    {ctl::ScanUsb, K::PushButton, "Scan USB", {140, 34, 60, 15}},
    {ctl::DeviceList, K::ListBox, "", {7, 53, 269, 77}},
    {-1, K::Text, "Device Typ:", {286, 17, 50, 8}},
    {-2, K::Text, "Serialnumber Interface/Device:", {286, 30, 117, 8}},
    {-3, K::Text, "Firmware Interface/Device Firmware:", {286, 41, 120, 8}},
    {ctl::DeviceTypeText, K::Text, "---", {kInfoValueX, 17, kInfoValueW, 8}},
    {ctl::SerialNumberText, K::Text, "---", {kInfoValueX, 30, kInfoValueW, 8}},
    {ctl::FirmwareText, K::Text, "---", {kInfoValueX, 41, kInfoValueW, 8}},
    // Memory Values.
    {ctl::MemoryValuesGroup, K::GroupBox, "Memory Values", {7, 134, 270, 70}},
    {ctl::HeadFlash1, K::Text, "Prog1 (Flash)", {kBlockX[0], 154, kHeadW, kHeadH}},
    {ctl::HeadFlash2, K::Text, "Prog2 (Flash)", {kBlockX[1], 154, kHeadW, kHeadH}},
    {ctl::HeadRam, K::Text, "Prog3 (RAM)", {kBlockX[2], 154, kHeadW, kHeadH}},
    {ctl::HeadIntRam1, K::Text, "int. RAM1", {kBlockX[3], 154, kHeadW, kHeadH}},
    {ctl::HeadIntRam2, K::Text, "int. RAM2", {kBlockX[4], 154, kHeadW, kHeadH}},
    {ctl::RowStart, K::Text, "Start:", {11, 169, 25, 8}},
    {ctl::RowEnd, K::Text, "End:", {11, 183, 25, 8}},
    BLOCK_START(0), BLOCK_START(1), BLOCK_START(2), BLOCK_START(3), BLOCK_START(4),
    BLOCK_END(0), BLOCK_END(1), BLOCK_END(2), BLOCK_END(3), BLOCK_END(4),
    // Read / Write Memory.
    {ctl::ReadWriteGroup, K::GroupBox, "Read / Write Memory", {285, 135, 290, 70}},
    {ctl::ReadAddressLabel, K::Text, "Adresse (hex):", {290, 149, 49, 10}},
    {ctl::ReadAddress, K::Edit, "", {340, 146, 35, 13}},
    {ctl::Read, K::PushButton, "Read", {380, 144, 35, 15}},
    BYTE_LABEL(0), BYTE_LABEL(1), BYTE_LABEL(2), BYTE_LABEL(3), BYTE_LABEL(4),
    BYTE_LABEL(5), BYTE_LABEL(6), BYTE_LABEL(7), BYTE_LABEL(8), BYTE_LABEL(9),
    {ctl::ReadRowAddress, K::Text, "0x12345", {300, 178, 30, 10}},
    BYTE_VALUE(0), BYTE_VALUE(1), BYTE_VALUE(2), BYTE_VALUE(3), BYTE_VALUE(4),
    BYTE_VALUE(5), BYTE_VALUE(6), BYTE_VALUE(7), BYTE_VALUE(8), BYTE_VALUE(9),
    {ctl::WriteAddressLabel, K::Text, "Adresse (hex):", {485, 149, 48, 10}},
    {ctl::WriteAddress, K::Edit, "", {535, 147, 35, 13}},
    {ctl::WriteDataLabel, K::Text, "Daten:", {505, 169, 26, 10}},
    {ctl::WriteData, K::Edit, "", {535, 167, 35, 12}},
    {ctl::Write, K::PushButton, "Write", {536, 184, 35, 15}},
    // Download Program.
    {ctl::DownloadGroup, K::GroupBox, "Download Program", {7, 210, 568, 79}},
    {ctl::ReadHexFile, K::PushButton, "Read *.hex File", {13, 226, 55, 14}},
    {ctl::HexFilePath, K::PathField, "", {75, 226, 340, 14}},
    {ctl::NameLabel, K::Text, "Name:", {41, 248, 28, 8}},
    {ctl::DownloadName, K::Edit, "", {75, 246, 340, 14}},
    {ctl::DownloadFile, K::PushButton, "Download File", {13, 264, 55, 14}},
    {ctl::Autostart, K::CheckBox, "Autostart (only Flash 1)", {75, 266, 87, 10}},
    {ctl::MinAddressLabel, K::Text, "min Address (Start):", {430, 229, 81, 10}},
    {ctl::MaxAddressLabel, K::Text, "max Address:", {430, 239, 76, 10}},
    {ctl::SizeLabel, K::Text, "Size (Bytes):", {430, 249, 71, 10}},
    {ctl::MinAddress, K::Text, "", {517, 229, 40, 8}},
    {ctl::MaxAddress, K::Text, "", {517, 239, 40, 8}},
    {ctl::Size, K::Text, "", {517, 249, 39, 8}},
    {ctl::FitMessage, K::Text, "Message", {430, 265, 144, 10}},
    {ctl::DownloadStatus, K::Text, "", {430, 275, 144, 10}},
    // Shown while a download runs, beside the download button.
    {ctl::DownloadProgress, K::ProgressBar, "", {200, 264, 215, 12}},
    {ctl::DownloadRate, K::Text, "", {200, 278, 215, 8}},
    // Memory Blocks.  The program names show what the box stores: they can be
    // selected and copied, not edited.
    {ctl::MemoryBlocksGroup, K::GroupBox, "Memory Blocks", {7, 296, 568, 80}},
    {ctl::Flash1Label, K::Text, "Flash 1:", {10, 313, 28, 8}},
    {ctl::ProgramName[0], K::ReadOnlyEdit, "", {40, 311, 335, 14}},
    {ctl::StartProgram[0], K::PushButton, "Prg F1 Start", {385, 311, 55, 14}},
    {ctl::Flash2Label, K::Text, "Flash 2:", {10, 333, 28, 8}},
    {ctl::ProgramName[1], K::ReadOnlyEdit, "", {40, 331, 335, 14}},
    {ctl::StartProgram[1], K::PushButton, "Prg F2 Start", {385, 331, 55, 14}},
    {ctl::RamLabel, K::Text, "Ram:", {10, 353, 29, 8}},
    {ctl::ProgramName[2], K::ReadOnlyEdit, "", {40, 351, 335, 14}},
    {ctl::StartProgram[2], K::PushButton, "Prg Ram Start", {385, 351, 55, 14}},
    {ctl::Stop, K::PushButton, "STOP", {453, 311, 110, 54}},
    // Application.
    {ctl::VersionLine, K::Text, "Kx-Loader Version:", {7, 385, 197, 8}},
    {ctl::Exit, K::DefaultPushButton, "Exit", {525, 379, 50, 14}},
};

}  // namespace

std::span<const ControlTemplate> DialogControls() { return kControls; }
