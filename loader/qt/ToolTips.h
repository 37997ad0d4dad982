// What each control does or shows, in German and English as the dialog's
// messages are, for its tooltip.
#pragma once

#include <QString>

// The help for a control showing text (the download button changes its
// meaning with its text); empty for a control without help.  A label that
// names a field has its field's help.
QString ControlHelp(int id, const QString& text);

// The whole tooltip: the help and, where the control has one, the key that
// reaches it ("Alt+R").
QString ControlToolTip(int id, const QString& text);
