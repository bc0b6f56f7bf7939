#pragma once
// A node list as text, for comparing whole lists at once.

#include <QLatin1Char>
#include <QStringList>
#include <QTreeView>

#include "app/ListRows.h"

namespace pellicor::test {

// Every row of a list, top first, its five columns joined by '|'.
inline QStringList Rows(const QTreeView* list) {
    QStringList rows;
    for (int r = 0; r < RowCount(list); ++r) {
        QStringList cells;
        for (int c = 0; c < 5; ++c)
            cells << CellText(list, r, c);
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

}  // namespace pellicor::test
