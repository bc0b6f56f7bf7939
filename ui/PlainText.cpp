/*
 * Escapes only text that Qt would guess is rich, leaving other text untouched.
 */
#include "ui/PlainText.h"

#include <QTextDocument>

namespace pellicor {

QString PlainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

}  // namespace pellicor
