#pragma once
// Row access for the two node lists (report-style QTreeWidgets, one top-level item per node,
// row 0 at the top). Rows and columns out of range read as an empty text and are not written.

#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace pellicor {

inline int RowCount(const QTreeWidget* list) {
    return list ? list->topLevelItemCount() : 0;
}

inline QTreeWidgetItem* RowItem(const QTreeWidget* list, int row) {
    if (list == nullptr || row < 0 || row >= list->topLevelItemCount())
        return nullptr;
    return list->topLevelItem(row);
}

inline QString CellText(const QTreeWidget* list, int row, int column) {
    const QTreeWidgetItem* item = RowItem(list, row);
    if (item == nullptr || column < 0 || column >= list->columnCount())
        return {};
    return item->text(column);
}

inline void SetCellText(QTreeWidget* list, int row, int column, const QString& text) {
    QTreeWidgetItem* item = RowItem(list, row);
    if (item == nullptr || column < 0 || column >= list->columnCount())
        return;
    item->setText(column, text);
}

// Inserts a row at the top with the text of column 0; returns its index (0).
inline int InsertTopRow(QTreeWidget* list, const QString& firstColumn) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, firstColumn);
    list->insertTopLevelItem(0, item);
    return list->indexOfTopLevelItem(item);
}

}  // namespace pellicor
