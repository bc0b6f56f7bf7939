#pragma once
// Reading a node's addresses back from the texts of its list row: the row texts are the only copy
// of a node's addresses that the requests use.

#include <QString>
#include <QTreeView>

#include "app/ListRows.h"
#include "protocol/Commands.h"

namespace pellicor {

// The short address bytes of a "Short address" text: characters 0-1 and 2-3 by the hex-pair
// rule, whatever the text holds (a missing character counts as the zero byte).
inline ShortAddress ShortAddressFromRowText(const QString& text) {
    return ShortAddressFromText(text.toLatin1().toStdString());
}

inline ShortAddress ShortAddressOfRow(const QTreeView* list, int row) {
    return ShortAddressFromRowText(CellText(list, row, column::kShortAddress));
}

}  // namespace pellicor
