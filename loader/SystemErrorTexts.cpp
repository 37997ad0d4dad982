/*
 * Maps an errno value to its reason in German and English by a linear search of a fixed table.
 * Only codes met when opening or reading a chosen file are listed, and any other code gets a
 * numbered generic text, so every call yields both languages.
 */
#include "loader/SystemErrorTexts.h"

#include <cerrno>

#include "loader/FormatText.h"

namespace {

// One table entry: an errno code and its reason in each language, both as Windows-1252 literals.
struct Row {
    int code;
    const char* german;
    const char* english;
};

// The reasons a file the user chose can fail to open or read.
constexpr Row kRows[] = {
    {ENOENT, "Datei oder Verzeichnis nicht gefunden", "No such file or directory"},
    {EACCES, "Keine Berechtigung", "Permission denied"},
    {EPERM, "Die Operation ist nicht erlaubt", "Operation not permitted"},
    {EISDIR, "Ist ein Verzeichnis", "Is a directory"},
    {ENOTDIR, "Ist kein Verzeichnis", "Not a directory"},
    {ELOOP, "Zu viele Ebenen symbolischer Verkn\xFC" "pfungen", "Too many levels of symbolic links"},
    {ENAMETOOLONG, "Der Dateiname ist zu lang", "File name too long"},
    {EIO, "Eingabe-/Ausgabefehler", "Input/output error"},
    {ENXIO, "Kein solches Ger\xE4" "t oder keine solche Adresse", "No such device or address"},
    {ENODEV, "Kein solches Ger\xE4" "t", "No such device"},
    {EMFILE, "Zu viele offene Dateien", "Too many open files"},
    {ENFILE, "Zu viele offene Dateien im System", "Too many open files in system"},
    {ENOMEM, "Nicht gen\xFC" "gend Hauptspeicher verf\xFC" "gbar", "Cannot allocate memory"},
    {EAGAIN, "Die Ressource ist zur Zeit nicht verf\xFC" "gbar", "Resource temporarily unavailable"},
    {ESTALE, "Veraltete Dateizugriffsnummer", "Stale file handle"},
};

}  // namespace

SystemErrorText SystemErrorTextOf(int code) {
    for (const Row& row : kRows) {
        if (row.code == code) return {row.german, row.english};
    }
    // A code the table lacks still gets a message, e.g. 999 gives "Systemfehler 999" and "System
    // error 999".
    return {FormatText("Systemfehler %d", code), FormatText("System error %d", code)};
}
