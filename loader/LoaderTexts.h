// The dialog's own texts, byte for byte in Windows-1252 (the view converts
// them for display).  A literal is closed right after each \x escape so that
// the letter behind it is not taken as one more hex digit.
#pragma once

#include <cstdint>

namespace texts {

// Start-up.
constexpr const char* VersionLineFormat = "Kx-Loader Version: %d.%02d based on KxLibVer %d.%02d";
constexpr const char* NoUsbSupport = "Sorry, Your Operating System doesn\xB4" "t support USB";

// Connecting.
constexpr const char* PleaseWait = "Please wait...";
constexpr const char* NoDevicesFound = "No kx-devices found / keine kx-Ger\xE4" "te gefunden";
// After a listing that found USB devices this user may not open: without it
// a box that lacks its udev rule would just be missing from the list.
constexpr const char* UsbDevicesRefusedFormat =
    "HINWEIS\n%u USB-Ger\xE4" "t(e) gefunden, auf die Sie keinen Zugriff haben (udev-Regeln: 60-kxloader.rules)."
    "\n\nNOTE\n%u USB device(s) found that you may not open (udev rules: 60-kxloader.rules).";
constexpr const char* UsbNamePart = "  %s";
constexpr const char* UsbSerialPart = "   SN: %s";
constexpr const char* UsbFirmwarePart = "  FW: %s";
constexpr const char* UsbLine = "%2d: %-23s\t %s  %s ";
constexpr const char* UsbLineOverRadio = "%2d:   %-21s\t %s  %s ";

// 31 blanks after "unterstützt".
constexpr const char* DeviceNotSupported =
    "FEHLER\nDieses Produkt wird nicht unterst\xFC" "tzt"
    "                               "
    "\n\nERROR\nThis device is not supported";
// 30 blanks after "aus.".
constexpr const char* SelectTavoInterface =
    "FEHLER\nBitte w\xE4" "hlen Sie f\xFC" "r den Download ein Tavo Interface aus."
    "                              "
    "\n\nERROR\nPlease select for the Download a Tavo Interface.";
// 34 blanks after "besitzen!" and after "C-Download!".
constexpr const char* FirmwareTooOld =
    "FEHLER\nFirmware im Interface muss f\xFC" "r den C-Download die Version 01.58.00.03 oder neuer besitzen!"
    "                                  "
    "\nBitte f\xFC" "hren Sie einen Firmwareupdate durch.\n\nERROR\nThe Interface Firmware is too old for the C-Download!"
    "                                  "
    "\nPlease install Firmware 01.58.00.03 or newer";
// The open box on USB was pulled out.
constexpr const char* UsbBoxUnplugged =
    "FEHLER\nDie Box an USB wurde abgezogen; die Verbindung ist getrennt.\n"
    "\nERROR\nThe box on USB was unplugged; the link is closed.";
// Shown instead of a code when GetKxUsbDeviceHandle yields no handle.
constexpr const char* DeviceNoLongerListed =
    "FEHLER bei GetKxUsbDeviceHandle(): \nDas Ger\xE4" "t ist nicht mehr in der Liste.\n"
    "\nERROR\nThe device is no longer in the list.";

// Device information.
constexpr const char* NoFirmware = "---  ";
constexpr const char* NoSerialNumber = "---";
constexpr const char* SerialNumberFormat = "%.X (hex) ";
constexpr const char* UnknownDeviceType = "--- ";

struct DeviceTypeLabel {
    uint32_t type;
    const char* label;
};
constexpr DeviceTypeLabel DeviceTypeLabels[] = {
    {10, "KX Lumic Interface"},
    {20, "KX Lumic Interface with Slave"},
    {50, "KX Tavo Interface (Lumic Interface Modus)"},
    {60, "KX Tavo Interface (USB connected)"},
    {70, "KX Tavo Interface (COM connected)"},
    {80, "KX Tavo Interface (over VU Vede Vazi)"},
    {90, "KX Tavo I/O Extension"},
    {110, "KX Tavo VU Vede Vazi"},
};

// Memory blocks.
constexpr const char* AddressFormat = "%.6Xh";
constexpr const char* NameNotReadYet = "---";
constexpr const char* NoProgramSaved = "No program saved";
constexpr const char* ReadError = "Read error!";
constexpr const char* ProgramRunning = "Program is running / Programm l\xE4" "uft";

// Memory panel.
constexpr const char* ByteFormat = "%.2X";
constexpr const char* RowAddressFormat = "%.5X:";
// A field that holds no hexadecimal number: the field's name in German and
// English, each followed by what was typed.
constexpr const char* NotAHexNumberFormat =
    "FEHLER\n%s: \"%s\" ist keine Hexadezimalzahl.\n"
    "\nERROR\n%s: \"%s\" is not a hexadecimal number.";
constexpr const char* EmptyHexFieldFormat =
    "FEHLER\n%s: bitte eine Hexadezimalzahl eingeben.\n"
    "\nERROR\n%s: please enter a hexadecimal number.";
struct FieldName {
    const char* german;
    const char* english;
};
constexpr FieldName AddressField = {"Adresse", "Address"};
constexpr FieldName DataField = {"Daten", "Data"};
constexpr const char* NotAByteValue =
    "FEHLER\nDaten: bitte einen Bytewert von 00 bis FF eingeben.\n"
    "\nERROR\nData: please enter a byte value from 00 to FF.";

// Download panel.
constexpr const char* ChooseFileTitle = "Select Tavo-Interface Downloadfile";
constexpr const char* ChooseFileFilter = "Tavo-Downloadfile *.hex";
// What sdcc writes is *.ihx; a view matches the patterns in any letter case.
constexpr const char* ChooseFilePattern = "*.hex;*.ihx";
// A HEX file that cannot be taken in: the system's reason, then the file.
constexpr const char* FileNotOpenedFormat =
    "FEHLER\nDie Datei kann nicht ge\xF6" "ffnet werden: %s\n\nERROR\nThe file cannot be opened: %s\n\n%s";
constexpr const char* FileNotReadFormat =
    "FEHLER\nDie Datei kann nicht gelesen werden: %s\n\nERROR\nThe file cannot be read: %s\n\n%s";
constexpr const char* ZeroAddressFormat = "%8X";
constexpr const char* ProgressAddressFormat = "%xh";
constexpr const char* CountFormat = "%d";
// Under the fit message when records of the file overlap (the later one won).
constexpr const char* OverlapFormat = "Overlap: %u bytes, lowest at %xh";
constexpr const char* Wait = "Wait... ";
constexpr const char* DownloadOk = "Download ok... ";

// A download under way: the progress bar's text, the rate and time left, the
// download button as the cancel button, and the memory block's name in the
// questions and messages.
constexpr const char* DownloadBlocksFormat = "%u of %u blocks (%u%%)";
constexpr const char* DownloadRateFormat = "%.1f kB/s, %u:%02u left";
constexpr const char* DownloadButton = "Download File";
constexpr const char* CancelButton = "Cancel";
constexpr const char* BlockNames[3] = {"Flash 1", "Flash 2", "RAM"};
constexpr const char* ConfirmCancelFormat =
    "Download abbrechen? %s enth\xE4" "lt danach kein Programm.\n\nStop the download? %s will then hold no program.";
constexpr const char* CancelledFormat =
    "Download abgebrochen: %s enth\xE4" "lt kein g\xFC" "ltiges Programm.\n\nDownload stopped: %s holds no valid program.";
constexpr const char* CancelledStatus = "Download stopped... ";

// One blank: a text that shows nothing but is not empty.
constexpr const char* Blank = " ";

// Failure report: "FEHLER bei <function>(): <name> \n<text>\n(#<code>)".
constexpr const char* ReportFormat = "FEHLER bei %s(): %s \n%s\n(#%8X)";

}  // namespace texts
