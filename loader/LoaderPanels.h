// The groups of controls that the controller shows, enables and fills
// together.
#pragma once

#include <cstddef>

#include "loader/ControlIds.h"

namespace panels {

// The connection choice, in radio-group order (connectionChoice 0..5).
constexpr int ConnectionRadios[] = {ctl::Offline, ctl::Com1, ctl::Com2, ctl::Com3, ctl::Com4, ctl::Usb};

// Usable in the disconnected state: the radio buttons, "Scan USB", "Exit",
// the version line and the three device texts.
constexpr int AlwaysEnabled[] = {
    ctl::Offline, ctl::Com1, ctl::Com2, ctl::Com3, ctl::Com4, ctl::Usb, ctl::ScanUsb, ctl::Exit,
    ctl::VersionLine, ctl::FirmwareText, ctl::SerialNumberText, ctl::DeviceTypeText,
};

// The controls that start library work: held disabled while work runs.
constexpr int StartsWork[] = {
    ctl::Offline, ctl::Com1, ctl::Com2, ctl::Com3, ctl::Com4, ctl::Usb, ctl::ScanUsb, ctl::DeviceList,
    ctl::Read, ctl::Write, ctl::ReadHexFile, ctl::StartProgram[0], ctl::StartProgram[1], ctl::StartProgram[2],
    ctl::Stop, ctl::DownloadFile,
};
// Held disabled while a download runs: what starts work, but for the
// download button, which is the Cancel button meanwhile; and the name and
// Autostart the download was started with.
constexpr int LockedWhileDownloading[] = {
    ctl::Offline, ctl::Com1, ctl::Com2, ctl::Com3, ctl::Com4, ctl::Usb, ctl::ScanUsb, ctl::DeviceList,
    ctl::Read, ctl::Write, ctl::ReadHexFile, ctl::StartProgram[0], ctl::StartProgram[1], ctl::StartProgram[2],
    ctl::Stop, ctl::NameLabel, ctl::DownloadName, ctl::Autostart,
};

// The text of each memoryLayout entry, in layout order.
constexpr int LayoutTexts[] = {
    ctl::StartAddress[0], ctl::EndAddress[0], ctl::StartAddress[1], ctl::EndAddress[1],
    ctl::StartAddress[2], ctl::EndAddress[2], ctl::StartAddress[3], ctl::EndAddress[3],
    ctl::StartAddress[4], ctl::EndAddress[4],
};

constexpr int MemoryValues[] = {
    ctl::MemoryValuesGroup, ctl::HeadFlash1, ctl::HeadFlash2, ctl::HeadRam, ctl::HeadIntRam1,
    ctl::HeadIntRam2, ctl::RowStart, ctl::RowEnd,
    ctl::StartAddress[0], ctl::EndAddress[0], ctl::StartAddress[1], ctl::EndAddress[1],
    ctl::StartAddress[2], ctl::EndAddress[2], ctl::StartAddress[3], ctl::EndAddress[3],
    ctl::StartAddress[4], ctl::EndAddress[4],
};

constexpr int ReadWrite[] = {
    ctl::ReadWriteGroup, ctl::ReadAddressLabel, ctl::ReadAddress, ctl::Read, ctl::WriteAddressLabel,
    ctl::WriteAddress, ctl::WriteDataLabel, ctl::WriteData, ctl::Write,
};

// The 21 texts of the read/write grid.
constexpr int ReadWriteTexts[] = {
    ctl::ByteColumnLabel[0], ctl::ByteColumnLabel[1], ctl::ByteColumnLabel[2], ctl::ByteColumnLabel[3],
    ctl::ByteColumnLabel[4], ctl::ByteColumnLabel[5], ctl::ByteColumnLabel[6], ctl::ByteColumnLabel[7],
    ctl::ByteColumnLabel[8], ctl::ByteColumnLabel[9], ctl::ReadRowAddress,
    ctl::ByteValue[0], ctl::ByteValue[1], ctl::ByteValue[2], ctl::ByteValue[3], ctl::ByteValue[4],
    ctl::ByteValue[5], ctl::ByteValue[6], ctl::ByteValue[7], ctl::ByteValue[8], ctl::ByteValue[9],
};

// Download panel: usable whenever a box is connected ...
constexpr int DownloadBase[] = {
    ctl::DownloadGroup, ctl::ReadHexFile, ctl::HexFilePath,
};
// ... and only with an image that fits (Autostart only for Flash 1).
constexpr int DownloadReady[] = {
    ctl::DownloadFile, ctl::Autostart, ctl::MinAddressLabel, ctl::MaxAddressLabel, ctl::SizeLabel,
    ctl::FitMessage, ctl::DownloadStatus, ctl::MinAddress, ctl::MaxAddress, ctl::Size,
    ctl::NameLabel, ctl::DownloadName,
};
// What starts a download: enabled exactly while the image fits.
constexpr int DownloadChoices[] = {ctl::DownloadFile, ctl::NameLabel, ctl::DownloadName};
// Enabled in this order when a read image fits.
constexpr int FittedImage[] = {
    ctl::MinAddressLabel, ctl::MaxAddressLabel, ctl::SizeLabel, ctl::FitMessage, ctl::DownloadStatus,
    ctl::MinAddress, ctl::MaxAddress, ctl::Size, ctl::NameLabel, ctl::DownloadName, ctl::DownloadFile,
};

// Shown only while a download runs; not in All, which the start-up shows.
constexpr int DownloadProgress[] = {ctl::DownloadProgress, ctl::DownloadRate};

// Label, name field and start button of each program row.
constexpr int ProgramRowLabel[3] = {ctl::Flash1Label, ctl::Flash2Label, ctl::RamLabel};

// Every control with an id.
constexpr int All[] = {
    ctl::Offline, ctl::Com1, ctl::Com2, ctl::Com3, ctl::Com4, ctl::Usb, ctl::ScanUsb, ctl::DeviceList,
    ctl::DeviceTypeText, ctl::SerialNumberText, ctl::FirmwareText,
    ctl::MemoryValuesGroup, ctl::HeadFlash1, ctl::HeadFlash2, ctl::HeadRam, ctl::HeadIntRam1,
    ctl::HeadIntRam2, ctl::RowStart, ctl::RowEnd,
    ctl::StartAddress[0], ctl::StartAddress[1], ctl::StartAddress[2], ctl::StartAddress[3], ctl::StartAddress[4],
    ctl::EndAddress[0], ctl::EndAddress[1], ctl::EndAddress[2], ctl::EndAddress[3], ctl::EndAddress[4],
    ctl::ReadWriteGroup, ctl::ReadAddressLabel, ctl::ReadAddress, ctl::Read,
    ctl::ByteColumnLabel[0], ctl::ByteColumnLabel[1], ctl::ByteColumnLabel[2], ctl::ByteColumnLabel[3],
    ctl::ByteColumnLabel[4], ctl::ByteColumnLabel[5], ctl::ByteColumnLabel[6], ctl::ByteColumnLabel[7],
    ctl::ByteColumnLabel[8], ctl::ByteColumnLabel[9], ctl::ReadRowAddress,
    ctl::ByteValue[0], ctl::ByteValue[1], ctl::ByteValue[2], ctl::ByteValue[3], ctl::ByteValue[4],
    ctl::ByteValue[5], ctl::ByteValue[6], ctl::ByteValue[7], ctl::ByteValue[8], ctl::ByteValue[9],
    ctl::WriteAddressLabel, ctl::WriteAddress, ctl::WriteDataLabel, ctl::WriteData, ctl::Write,
    ctl::DownloadGroup, ctl::ReadHexFile, ctl::HexFilePath, ctl::NameLabel, ctl::DownloadName,
    ctl::DownloadFile, ctl::Autostart, ctl::MinAddressLabel, ctl::MaxAddressLabel, ctl::SizeLabel,
    ctl::MinAddress, ctl::MaxAddress, ctl::Size, ctl::FitMessage, ctl::DownloadStatus,
    ctl::MemoryBlocksGroup, ctl::Flash1Label, ctl::Flash2Label, ctl::RamLabel,
    ctl::ProgramName[0], ctl::ProgramName[1], ctl::ProgramName[2],
    ctl::StartProgram[0], ctl::StartProgram[1], ctl::StartProgram[2], ctl::Stop,
    ctl::VersionLine, ctl::Exit,
};

}  // namespace panels
