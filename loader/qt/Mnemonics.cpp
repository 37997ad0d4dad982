/*
 * Turns a control's caption into the caption with its mnemonic marked by '&', using one fixed
 * table. It also pairs each field with its label, so a field without a mnemonic of its own is
 * reached by its label's key. WithMnemonic looks a caption up by id and exact text. MnemonicKeyOf
 * tries the control's own marked text first and then the label paired with it.
 */
#include "loader/qt/Mnemonics.h"

#include "loader/ControlIds.h"

namespace {

// One row: the control's id, the plain caption it must show, and that caption with the '&' placed.
struct Marked {
    int id;
    const char* text;
    const char* marked;
};

// There are more controls than letters in their captions to spare, so some
// mnemonics sit on a later letter ("ST&OP", "Pr&g F2 Start").
constexpr Marked kMarked[] = {
    {ctl::Offline, "OFFLINE", "OFFL&INE"},
    {ctl::Com1, "Seriell COM1", "Seriell COM&1"},
    {ctl::Com2, "Seriell COM2", "Seriell COM&2"},
    {ctl::Com3, "Seriell COM3", "Seriell COM&3"},
    {ctl::Com4, "Seriell COM4", "Seriell COM&4"},
    {ctl::Usb, "USB", "&USB"},
    {ctl::ScanUsb, "Scan USB", "Scan US&B"},
    {ctl::ReadAddressLabel, "Adresse (hex):", "&Adresse (hex):"},
    {ctl::Read, "Read", "R&ead"},
    {ctl::WriteAddressLabel, "Adresse (hex):", "Adresse (&hex):"},
    {ctl::WriteDataLabel, "Daten:", "Da&ten:"},
    {ctl::Write, "Write", "&Write"},
    {ctl::ReadHexFile, "Read *.hex File", "&Read *.hex File"},
    {ctl::NameLabel, "Name:", "&Name:"},
    {ctl::DownloadFile, "Download File", "&Download File"},
    {ctl::DownloadFile, "Cancel", "&Cancel"},
    {ctl::Autostart, "Autostart (only Flash 1)", "Autostart (onl&y Flash 1)"},
    {ctl::Flash1Label, "Flash 1:", "&Flash 1:"},
    {ctl::Flash2Label, "Flash 2:", "F&lash 2:"},
    {ctl::RamLabel, "Ram:", "Ra&m:"},
    {ctl::StartProgram[0], "Prg F1 Start", "&Prg F1 Start"},
    {ctl::StartProgram[1], "Prg F2 Start", "Pr&g F2 Start"},
    {ctl::StartProgram[2], "Prg Ram Start", "Prg Ram &Start"},
    {ctl::Stop, "STOP", "ST&OP"},
    {ctl::Exit, "Exit", "E&xit"},
};

constexpr LabelledField kLabelledFields[] = {
    {ctl::ReadAddressLabel, ctl::ReadAddress}, {ctl::WriteAddressLabel, ctl::WriteAddress},
    {ctl::WriteDataLabel, ctl::WriteData},     {ctl::NameLabel, ctl::DownloadName},
    {ctl::Flash1Label, ctl::ProgramName[0]},   {ctl::Flash2Label, ctl::ProgramName[1]},
    {ctl::RamLabel, ctl::ProgramName[2]},
};

}  // namespace

QString WithMnemonic(int id, const QString& text) {
    for (const Marked& entry : kMarked) {
        // Both id and caption must match, because one id carries two captions: DownloadFile reads
        // "Download File" or "Cancel". A caption not listed comes back unchanged, with no
        // mnemonic.
        if (entry.id == id && text == QLatin1String(entry.text)) return QString::fromLatin1(entry.marked);
    }
    return text;
}

std::span<const LabelledField> LabelledFields() { return kLabelledFields; }

QKeySequence MnemonicKeyOf(int id, const QString& text) {
    const QKeySequence own = QKeySequence::mnemonic(WithMnemonic(id, text));
    // A text without '&' gives an empty sequence; only then is the label tried. ReadAddress has no
    // row of its own, so its pair leads to ReadAddressLabel, whose "&Adresse (hex):" gives Alt+A.
    if (!own.isEmpty()) return own;
    for (const LabelledField& pair : kLabelledFields) {
        if (pair.field != id) continue;
        for (const Marked& entry : kMarked) {
            // The label's first row is taken without comparing captions, since the label's current
            // text is not passed here.
            if (entry.id == pair.label) return QKeySequence::mnemonic(QString::fromLatin1(entry.marked));
        }
    }
    return {};
}
