// Keyboard mnemonics: Alt+letter for every button and every labelled field,
// unique within the window.  A label's mnemonic takes the focus to its field.
#pragma once

#include <QKeySequence>
#include <QString>

#include <span>

// The text as the control shows it, with its mnemonic marked ("&Read *.hex
// File"); the text unchanged when the control has no mnemonic for it.
QString WithMnemonic(int id, const QString& text);

// A label and the field it names.
struct LabelledField {
    int label;
    int field;
};
std::span<const LabelledField> LabelledFields();

// The key that reaches a control: its own mnemonic, or its label's; empty
// for none.
QKeySequence MnemonicKeyOf(int id, const QString& text);
