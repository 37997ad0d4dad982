// Dialog units that make every text fit: the units of the dialog font,
// widened until each caption of the template and each text the dialog can
// put into a control (ShownTexts) fits whole, with what the control's kind
// draws beside its text.  Only the width grows: the template keeps its
// proportions across, and a line of text is as high as before.
#pragma once

#include "loader/qt/DialogTemplate.h"
#include "loader/qt/DialogUnits.h"

#include <QFont>
#include <QString>
#include <QStringList>

class QStyle;

DialogUnits FittingDialogUnits(const QFont& font, const QStyle& style);

// The caption and every text the program can show in the control, in Unicode.
QStringList TextsOfControl(const ControlTemplate& control);

// The width a text takes when drawn: its advance, or further when the last
// glyph reaches beyond it.
int DrawnTextWidth(const QFontMetrics& metrics, const QString& text);
