// Control ids of the KxLoader dialog; they are part of its interface.
#pragma once

namespace ctl {
// Connection choice (radio group, index 0..5 in this order).
constexpr int Offline = 1085;
constexpr int Com1 = 1035;
constexpr int Com2 = 1068;
constexpr int Com3 = 1071;
constexpr int Com4 = 1074;
constexpr int Usb = 1075;
constexpr int ScanUsb = 1110;
constexpr int DeviceList = 1113;
// Device information.
constexpr int DeviceTypeText = 1086;
constexpr int SerialNumberText = 1104;
constexpr int FirmwareText = 1081;
// Memory Values panel.
constexpr int MemoryValuesGroup = 1001;
constexpr int HeadFlash1 = 1131;
constexpr int HeadFlash2 = 1132;
constexpr int HeadRam = 1133;
constexpr int HeadIntRam1 = 1134;
constexpr int HeadIntRam2 = 1137;
constexpr int RowStart = 1135;
constexpr int RowEnd = 1136;
constexpr int StartAddress[5] = {1088, 1090, 1092, 1095, 1105};
constexpr int EndAddress[5] = {1089, 1091, 1093, 1096, 1106};
// Read / Write Memory panel.
constexpr int ReadWriteGroup = 1002;
constexpr int ReadAddressLabel = 1142;
constexpr int ReadAddress = 1140;
constexpr int Read = 1147;
constexpr int ByteColumnLabel[10] = {1151, 1153, 1155, 1161, 1162, 1163, 1164, 1165, 1166, 1167};
constexpr int ReadRowAddress = 1152;
constexpr int ByteValue[10] = {1178, 1179, 1180, 1181, 1182, 1183, 1184, 1185, 1186, 1187};
constexpr int WriteAddressLabel = 1168;
constexpr int WriteAddress = 1143;
constexpr int WriteDataLabel = 1144;
constexpr int WriteData = 1141;
constexpr int Write = 1145;
// Download Program panel.
constexpr int DownloadGroup = 1003;
constexpr int ReadHexFile = 1094;
constexpr int HexFilePath = 1160;
constexpr int NameLabel = 1005;
constexpr int DownloadName = 1159;
constexpr int DownloadFile = 1098;
constexpr int Autostart = 1154;
constexpr int MinAddressLabel = 1146;
constexpr int MaxAddressLabel = 1148;
constexpr int SizeLabel = 1149;
constexpr int MinAddress = 1099;
constexpr int MaxAddress = 1100;
constexpr int Size = 1101;
constexpr int FitMessage = 1150;
constexpr int DownloadStatus = 1169;
constexpr int DownloadProgress = 1190;  // progress bar: blocks done of total
constexpr int DownloadRate = 1191;      // bytes per second and time left
// Memory Blocks panel.
constexpr int MemoryBlocksGroup = 1004;
constexpr int Flash1Label = 1006;
constexpr int Flash2Label = 1007;
constexpr int RamLabel = 1008;
constexpr int ProgramName[3] = {1156, 1157, 1158};
constexpr int StartProgram[3] = {1102, 1103, 1107};
constexpr int Stop = 1108;
// Application.
constexpr int VersionLine = 1000;
constexpr int Exit = 1109;
}  // namespace ctl
