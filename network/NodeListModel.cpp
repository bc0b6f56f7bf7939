/*
 * Holds rows of text newest first and tells attached views of every change through Qt's model
 * signals. Display and both searches read through cell(), and setCell() applies the same range
 * check before it writes. Each insertTopRow() moves the existing rows down by one, so a row number
 * found earlier has to be looked up again after an insertion.
 */
#include "network/NodeListModel.h"

namespace pellicor {

namespace {

constexpr std::array<const char*, column::kCount> kHeaders{
    "Device Name", "Baud rate", "Flow control", "Short address", "MAC address"};

bool InRange(int value, int size) {
    return value >= 0 && value < size;
}

}  // namespace

int NodeListModel::rowCount(const QModelIndex& parent) const {
    // In a table a cell has no children; answering with the row count for a valid parent would
    // make it look like a tree.
    return parent.isValid() ? 0 : rows();
}

int NodeListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : column::kCount;
}

QVariant NodeListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return cell(index.row(), index.column());
}

QVariant NodeListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole ||
        !InRange(section, column::kCount)) {
        return {};
    }
    return QString::fromLatin1(kHeaders[static_cast<std::size_t>(section)]);
}

QString NodeListModel::cell(int row, int column) const {
    if (!InRange(row, rows()) || !InRange(column, column::kCount))
        return {};
    return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void NodeListModel::setCell(int row, int column, const QString& text) {
    if (!InRange(row, rows()) || !InRange(column, column::kCount))
        return;
    QString& cellText = rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    // Writing the same text again emits nothing, so views do not repaint for a value that has not
    // changed.
    if (cellText == text)
        return;
    cellText = text;
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at, {Qt::DisplayRole});
}

int NodeListModel::insertTopRow(const QString& firstColumn) {
    // The vector may change only between the begin and end calls, which let views and persistent
    // indexes shift with the rows.
    beginInsertRows({}, 0, 0);
    std::array<QString, column::kCount> row;
    row[0] = firstColumn;
    rows_.insert(rows_.begin(), std::move(row));
    endInsertRows();
    return 0;
}

int NodeListModel::findMacAddress(const QString& ieeeText) const {
    for (int row = 0; row < rows(); ++row) {
        // The comparison is exact, case included, and an empty search text matches the topmost row
        // whose cell is still empty.
        if (cell(row, column::kMacAddress) == ieeeText)
            return row;
    }
    return -1;
}

int NodeListModel::findShortAddress(const QString& shortAddressText) const {
    for (int row = 0; row < rows(); ++row) {
        if (cell(row, column::kShortAddress) == shortAddressText)
            return row;
    }
    return -1;
}

void NodeListModel::clear() {
    if (rows_.empty())
        return;
    beginResetModel();
    rows_.clear();
    endResetModel();
}

}  // namespace pellicor
