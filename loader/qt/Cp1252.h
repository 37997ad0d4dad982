// Windows-1252 <-> Unicode at the boundary of the Qt view.  The controller and
// KxLib speak Windows-1252 bytes; Qt speaks Unicode.
#pragma once

#include <QString>
#include <string>

// Decodes Windows-1252 bytes up to the first zero byte (the texts are
// zero-terminated).  Every byte has a character, so nothing is lost.
QString Cp1252ToUnicode(const std::string& bytes);

// Encodes Unicode as Windows-1252.  A character the set cannot hold becomes
// one "?" (a character outside the basic plane too, not two).
std::string UnicodeToCp1252(const QString& text);
