// The reader's own texts (Windows-1252) and the formatting of its messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hexmsg {

// Module name and fixed numbers the reader's failure messages carry.
constexpr const char* kModule = "KxLoaderDlg";
constexpr int kOpenFailed = 2064;
constexpr int kSourceMemory = 2056;
constexpr int kReadFailed = 2049;
constexpr int kChecksum = 2518;
constexpr int kLineFormat = 2546;

constexpr const char* kInvalidPointer = "Fehler bei der Speicherverwaltung - ung\xFC" "ltiger Zeiger";
// A file without a single data byte: nothing to download (an empty file, one
// with only its end record, a FIFO or a device).
constexpr const char* kNoData =
    "FEHLER\nDie Datei enth\xE4" "lt keine Daten: kein Datensatz, nichts zum Download.\n"
    "\nERROR\nThe file holds no data: not a single data record, nothing to download.";
// A file too large to hold a program the box could take; not read.
constexpr const char* kTooLarge =
    "FEHLER\nDie Datei ist gr\xF6\xDF" "er als 64 MiB und kann kein Programm f\xFC" "r das Interface enthalten.\n"
    "\nERROR\nThe file is larger than 64 MiB and cannot hold a program for the Interface.";
constexpr const char* kFirmwareArea =
    "Warnung: die MAX-Adresse liegt im Firmwarebereich des Interface! Diese kann nicht \xFC"
    "berschrieben werden, der Download ist daher nicht m\xF6" "glich!";

// "KxLoaderDlg/2064 - FEHLER beim Öffnen der Datei: <code>" (2049 for a failed read).
std::string OpenFailed(int number, int systemError);
std::string SourceMemory();
std::string LineFormat(size_t charactersLeft);
std::string Checksum(uint8_t found, uint8_t computed);

}  // namespace hexmsg
