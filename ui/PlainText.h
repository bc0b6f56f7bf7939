#pragma once
// Texts that come from outside (names from Manager.ini, a capture's comments, file and port
// names, what the adapter sends) are shown as they are, never read as markup. Labels that show
// them are set to Qt::PlainText; tooltips have no such setting (Qt takes a tooltip for rich text
// when its first line looks like a tag), so they go through PlainToolTip.

#include <QString>

namespace pellicor {

// The tooltip that shows text literally: text itself when Qt reads it as plain text, else the
// text escaped as rich text, its spaces and line breaks kept.
QString PlainToolTip(const QString& text);

}  // namespace pellicor
