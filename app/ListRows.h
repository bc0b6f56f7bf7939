#pragma once
// Row access for the two node lists: report-style views of the core's node list models, one row
// per node, row 0 at the top. Rows and columns out of range read as an empty text and are not
// written.

#include <QItemSelectionModel>
#include <QString>
#include <QTreeView>
#include <optional>

#include "network/NodeListModel.h"

namespace pellicor {

inline NodeListModel* RowsOf(const QTreeView* list) {
    return list != nullptr ? qobject_cast<NodeListModel*>(list->model()) : nullptr;
}

inline int RowCount(const QTreeView* list) {
    const NodeListModel* rows = RowsOf(list);
    return rows != nullptr ? rows->rows() : 0;
}

inline bool HasRow(const QTreeView* list, int row) {
    return row >= 0 && row < RowCount(list);
}

inline QString CellText(const QTreeView* list, int row, int column) {
    const NodeListModel* rows = RowsOf(list);
    return rows != nullptr ? rows->cell(row, column) : QString();
}

// The short address a row carries (the one its requests go to); none out of range.
inline std::optional<ShortAddress> ShortAddressOfRow(const QTreeView* list, int row) {
    const NodeListModel* rows = RowsOf(list);
    return rows != nullptr ? rows->shortAddress(row) : std::nullopt;
}

inline void SetCellText(QTreeView* list, int row, int column, const QString& text) {
    if (NodeListModel* rows = RowsOf(list))
        rows->setCell(row, column, text);
}

// Inserts a row at the top with the text of column 0; returns its index (0).
inline int InsertTopRow(QTreeView* list, const QString& firstColumn) {
    NodeListModel* rows = RowsOf(list);
    return rows != nullptr ? rows->insertTopRow(firstColumn) : -1;
}

// The list's selection mark: the row last selected, -1 when none.
inline int SelectionMark(const QTreeView* list) {
    if (list == nullptr || !list->currentIndex().isValid())
        return -1;
    return list->currentIndex().row();
}

// Makes the row the list's current and selected row (-1: none).
inline void SelectRow(QTreeView* list, int row) {
    if (list == nullptr || list->model() == nullptr)
        return;
    const QModelIndex at = HasRow(list, row) ? list->model()->index(row, 0) : QModelIndex();
    list->selectionModel()->setCurrentIndex(
        at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

}  // namespace pellicor
