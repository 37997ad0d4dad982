/*
 * Gives each control id a German and an English help text and joins them into tooltips. HelpTable
 * lists the fixed entries, then adds those for the COM radio buttons, program rows, memory blocks
 * and byte columns in loops. ControlHelp builds the table once and returns the first entry
 * matching the id and, for a text-keyed entry, the control's text. A label that names a field is
 * looked up as that field. ControlToolTip adds the key of the control, or of the labelled field,
 * to that help.
 */
#include "loader/qt/ToolTips.h"

#include "loader/ControlIds.h"
#include "loader/qt/Mnemonics.h"

#include <QStringList>

#include <vector>

namespace {

// One help entry; several entries may share an id when each requires a different text.
struct Help {
    int id;
    const char* text;  // the control's text this help is for; null: any
    const char* german;
    const char* english;
};

// Indexed like ctl::StartAddress and ctl::EndAddress, so block k from BlockOfAddressText takes its
// suffix from entry k here.
constexpr const char* kBlockNames[5] = {"Flash 1", "Flash 2", "RAM", "int. RAM1", "int. RAM2"};

// Builds the entries in a new vector on each call; ControlHelp calls it once and keeps the result.
// An entry that requires a text must come before any entry for the same id that requires none,
// since the search stops at the first match.
std::vector<Help> HelpTable() {
    std::vector<Help> table = {
        {ctl::Offline, nullptr, "Trennt die Verbindung zur Box.", "Disconnects from the box."},
        {ctl::Usb, nullptr, "Listet die Boxen an USB; die Wahl einer Zeile verbindet mit ihr.",
         "Lists the boxes on USB; choosing a line connects to it."},
        {ctl::ScanUsb, nullptr, "Sucht die Boxen an USB neu; eine offene Verbindung wird dabei getrennt.",
         "Lists the boxes on USB again; an open connection is closed."},
        {ctl::DeviceList, nullptr, "Die Boxen an USB; die Wahl einer Zeile verbindet mit ihr.",
         "The boxes on USB; choosing a line connects to it."},
        {ctl::DeviceTypeText, nullptr, "Art der verbundenen Box.", "Type of the connected box."},
        {ctl::SerialNumberText, nullptr, "Seriennummer der verbundenen Box (hexadezimal).",
         "Serial number of the connected box (hexadecimal)."},
        {ctl::FirmwareText, nullptr, "Firmware-Version der verbundenen Box.", "Firmware version of the connected box."},
        {ctl::ReadAddress, nullptr, "Adresse, ab der gelesen wird, hexadezimal (1238 oder 0x1238).",
         "Address to read from, hexadecimal (1238 or 0x1238)."},
        {ctl::Read, nullptr, "Liest zehn Bytes ab der Adresse.", "Reads ten bytes from the address."},
        {ctl::ReadRowAddress, nullptr, "Adresse des ersten gelesenen Bytes.", "Address of the first byte read."},
        {ctl::WriteAddress, nullptr, "Adresse, an die geschrieben wird, hexadezimal.", "Address to write to, hexadecimal."},
        {ctl::WriteData, nullptr, "Byte, das geschrieben wird: 00 bis FF.", "Byte to write: 00 to FF."},
        {ctl::Write, nullptr, "Schreibt das Byte an die Adresse.", "Writes the byte to the address."},
        {ctl::ReadHexFile, nullptr, "Liest eine Intel-HEX-Datei f\u00fcr den Download ein.",
         "Reads an Intel HEX file for the download."},
        {ctl::HexFilePath, nullptr, "Die eingelesene Datei; die Liste bietet die letzten f\u00fcnf an.",
         "The file read; its list offers the last five."},
        {ctl::DownloadName, nullptr, "Name, unter dem das Programm gespeichert wird (h\u00f6chstens 80 Zeichen).",
         "Name to store the program under (at most 80 characters)."},
        {ctl::DownloadFile, "Download File", "L\u00e4dt das Programm in den Speicherblock, in den es passt.",
         "Downloads the program into the memory block it fits."},
        {ctl::DownloadFile, "Cancel", "Bricht den Download nach dem laufenden Block ab.",
         "Stops the download after the current block."},
        {ctl::Autostart, nullptr, "Das Programm startet beim Einschalten der Box (nur Flash 1).",
         "The program starts when the box is switched on (Flash 1 only)."},
        {ctl::MinAddress, nullptr, "Niedrigste Adresse des Programms.", "Lowest address of the program."},
        {ctl::MaxAddress, nullptr, "H\u00f6chste Adresse des Programms.", "Highest address of the program."},
        {ctl::Size, nullptr, "Gr\u00f6\u00dfe des Programms in Bytes, L\u00fccken eingeschlossen.",
         "Size of the program in bytes, gaps included."},
        {ctl::FitMessage, nullptr, "Der Speicherblock, in den das Programm passt.", "The memory block the program fits."},
        {ctl::DownloadStatus, nullptr, "Stand des Downloads.", "State of the download."},
        {ctl::DownloadProgress, nullptr, "Gesendete Bl\u00f6cke von allen Bl\u00f6cken.", "Blocks sent of all blocks."},
        {ctl::DownloadRate, nullptr, "\u00dcbertragungsrate und verbleibende Zeit.", "Transfer rate and time left."},
        {ctl::Stop, nullptr, "H\u00e4lt das laufende Programm an.", "Stops the running program."},
        {ctl::VersionLine, nullptr, "Version von KxLoader und seiner Bibliothek.", "Version of KxLoader and its library."},
        {ctl::Exit, nullptr, "Trennt die Verbindung und beendet KxLoader.", "Closes the connection and ends KxLoader."},
    };
    static const char* const kComGerman[4] = {
        "Verbindet \u00fcber die serielle Schnittstelle COM1.", "Verbindet \u00fcber die serielle Schnittstelle COM2.",
        "Verbindet \u00fcber die serielle Schnittstelle COM3.", "Verbindet \u00fcber die serielle Schnittstelle COM4."};
    static const char* const kComEnglish[4] = {"Connects over the serial port COM1.", "Connects over the serial port COM2.",
                                               "Connects over the serial port COM3.", "Connects over the serial port COM4."};
    const int comRadios[4] = {ctl::Com1, ctl::Com2, ctl::Com3, ctl::Com4};
    // Entry k of both text tables belongs to comRadios[k], so the three arrays must stay in the
    // same order.
    for (int k = 0; k < 4; ++k) table.push_back({comRadios[k], nullptr, kComGerman[k], kComEnglish[k]});

    static const char* const kProgramGerman[3] = {"Name des Programms in Flash 1, wie die Box ihn speichert.",
                                                  "Name des Programms in Flash 2, wie die Box ihn speichert.",
                                                  "Name des Programms im RAM, wie die Box ihn speichert."};
    static const char* const kProgramEnglish[3] = {"Name of the program in Flash 1, as the box stores it.",
                                                   "Name of the program in Flash 2, as the box stores it.",
                                                   "Name of the program in RAM, as the box stores it."};
    static const char* const kStartGerman[3] = {"Startet das Programm in Flash 1.", "Startet das Programm in Flash 2.",
                                                "Startet das Programm im RAM."};
    static const char* const kStartEnglish[3] = {"Starts the program in Flash 1.", "Starts the program in Flash 2.",
                                                 "Starts the program in RAM."};
    // Each of the three program slots adds a name entry and a start entry, both indexed by k into
    // the ctl arrays.
    for (int k = 0; k < 3; ++k) {
        table.push_back({ctl::ProgramName[k], nullptr, kProgramGerman[k], kProgramEnglish[k]});
        table.push_back({ctl::StartProgram[k], nullptr, kStartGerman[k], kStartEnglish[k]});
    }
    // All five blocks share one text; ControlHelp appends the block's name from kBlockNames.
    for (int k = 0; k < 5; ++k) {
        table.push_back({ctl::StartAddress[k], nullptr, "Erste Adresse des Speicherblocks.", "First address of the memory block."});
        table.push_back({ctl::EndAddress[k], nullptr, "Letzte Adresse des Speicherblocks.", "Last address of the memory block."});
    }
    // Ten column labels and ten byte values, one pair per column k.
    for (int k = 0; k < 10; ++k) {
        table.push_back({ctl::ByteColumnLabel[k], nullptr, "Letzte Stelle der Adresse des Bytes darunter.",
                         "Last digit of the address of the byte below."});
        table.push_back({ctl::ByteValue[k], nullptr, "Ein gelesenes Byte (hexadezimal).", "A byte read (hexadecimal)."});
    }
    return table;
}

// The block an address text belongs to, for its help; -1 for none.
int BlockOfAddressText(int id) {
    // An id that is neither the start nor the end address of any of the five blocks gives -1, so
    // nothing is appended.
    for (int k = 0; k < 5; ++k) {
        if (id == ctl::StartAddress[k] || id == ctl::EndAddress[k]) return k;
    }
    return -1;
}

// The field a label names, from LabelledFields; 0 when the id labels nothing, which callers test
// as false.
int FieldOfLabel(int id) {
    for (const LabelledField& pair : LabelledFields()) {
        if (pair.label == id) return pair.field;
    }
    return 0;
}

}  // namespace

QString ControlHelp(int id, const QString& text) {
    // A label takes its field's help; the empty text means only entries that require no text can
    // match the field.
    if (const int field = FieldOfLabel(id)) return ControlHelp(field, QString());
    // A function-local static: the table is built on the first call only, and C++ makes that
    // initialisation thread-safe.
    static const std::vector<Help> kTable = HelpTable();
    for (const Help& help : kTable) {
        // Skips entries for other ids and text-keyed entries whose text differs; ctl::DownloadFile
        // showing "Cancel" passes over the "Download File" entry and returns the stop help.
        if (help.id != id || (help.text && text != QLatin1String(help.text))) continue;
        QString german = QString::fromUtf8(help.german);
        QString english = QString::fromUtf8(help.english);
        // For a block address such as ctl::EndAddress[2], both languages gain " (RAM)": "Last
        // address of the memory block. (RAM)".
        if (const int block = BlockOfAddressText(id); block >= 0) {
            german += QStringLiteral(" (%1)").arg(QLatin1String(kBlockNames[block]));
            english += QStringLiteral(" (%1)").arg(QLatin1String(kBlockNames[block]));
        }
        // German first, English on the next line.
        return german + QLatin1Char('\n') + english;
    }
    // An id with no entry, or whose entries all require another text, has no help.
    return {};
}

QString ControlToolTip(int id, const QString& text) {
    const QString help = ControlHelp(id, text);
    // Without help there is no tooltip, even if the control has a key.
    if (help.isEmpty()) return help;
    const int field = FieldOfLabel(id);
    // A label's tooltip shows the key of the field it names, looked up with an empty text like its
    // help.
    const QKeySequence key = field ? MnemonicKeyOf(field, QString()) : MnemonicKeyOf(id, text);
    if (key.isEmpty()) return help;
    // The key is written in the platform's native form, on its own line after the help.
    return help + QLatin1Char('\n') + key.toString(QKeySequence::NativeText);
}
