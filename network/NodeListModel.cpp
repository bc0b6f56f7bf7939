#include "network/NodeListModel.h"

#include <algorithm>
#include <string>

namespace pellicor {

namespace {

constexpr std::array<const char*, column::kCount> kHeaders{
    "Device Name", "Baud rate", "Flow control", "Short address", "MAC address"};

bool InRange(int value, int size) {
    return value >= 0 && value < size;
}

// The IEEE address a "MAC address" text reads as, most significant byte first.
std::uint64_t IeeeKeyOfText(const QString& text) {
    const std::string bytes = text.left(16).toStdString();
    std::uint64_t key = 0;
    for (std::size_t k = 0; k < 8; ++k)
        key = (key << 8) | HexPairAt(bytes, k);
    return key;
}

std::uint16_t ShortKey(const ShortAddress& address) {
    return static_cast<std::uint16_t>((address[0] << 8) | address[1]);
}

std::uint64_t IeeeKey(const IeeeAddress& ieee) {
    std::uint64_t key = 0;
    for (std::size_t k = 0; k < 8; ++k)
        key = (key << 8) | ieee[7 - k];
    return key;
}

IeeeAddress IeeeOfKey(std::uint64_t key) {
    IeeeAddress ieee{};
    for (std::size_t k = 0; k < 8; ++k)
        ieee[k] = static_cast<std::uint8_t>((key >> (8 * k)) & 0xFF);
    return ieee;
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
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cell(index.row(), index.column());
    if (!InRange(index.row(), rows()))
        return {};
    const Row& row = RowAt(index.row());
    switch (role) {
        case role::kShortAddress:
            return QVariant::fromValue(static_cast<quint16>(ShortKey(row.shortAddress)));
        case role::kIeeeAddress:
            return row.hasIeee ? QVariant::fromValue(static_cast<quint64>(IeeeKey(row.ieee)))
                               : QVariant();
        case role::kDeviceType:
            return static_cast<int>(row.deviceType);
        case role::kSettings: {
            const auto found = settings_.constFind(PositionOf(index.row()));
            return found != settings_.cend() ? QVariant::fromValue(*found) : QVariant();
        }
        default:
            return {};
    }
}

bool NodeListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !InRange(index.row(), rows()) ||
        !InRange(index.column(), column::kCount))
        return false;
    SetText(index.row(), index.column(), value.toString());
    return true;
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
    ++cellReads_;
    return rows_[static_cast<std::size_t>(PositionOf(row))].texts[static_cast<std::size_t>(column)];
}

void NodeListModel::setCell(int row, int column, const QString& text) {
    if (!InRange(row, rows()) || !InRange(column, column::kCount))
        return;
    Row& values = RowAt(row);
    bool changed = false;
    if (column == column::kShortAddress) {
        const ShortAddress address = ShortAddressFromText(text.toLatin1().toStdString());
        changed = address != values.shortAddress;
        if (changed) {
            Unindex(PositionOf(row));
            values.shortAddress = address;
            Index(PositionOf(row));
        }
    } else if (column == column::kMacAddress) {
        const bool hasIeee = !text.isEmpty();
        const IeeeAddress ieee = hasIeee ? IeeeOfKey(IeeeKeyOfText(text)) : IeeeAddress{};
        changed = hasIeee != values.hasIeee || ieee != values.ieee;
        if (changed) {
            Unindex(PositionOf(row));
            values.hasIeee = hasIeee;
            values.ieee = ieee;
            Index(PositionOf(row));
        }
    }
    SetText(row, column, text);
    if (changed)
        ValuesChanged(row);
}

std::optional<NodeRowValues> NodeListModel::values(int row) const {
    if (!InRange(row, rows()))
        return std::nullopt;
    const Row& at = RowAt(row);
    const auto settings = settings_.constFind(PositionOf(row));
    return NodeRowValues{.shortAddress = at.shortAddress,
                         .ieee = at.hasIeee ? std::optional<IeeeAddress>(at.ieee) : std::nullopt,
                         .deviceType = at.deviceType,
                         .settings = settings != settings_.cend()
                                         ? std::optional<NodeSettings>(*settings)
                                         : std::nullopt};
}

std::optional<ShortAddress> NodeListModel::shortAddress(int row) const {
    if (!InRange(row, rows()))
        return std::nullopt;
    return RowAt(row).shortAddress;
}

void NodeListModel::setShortAddress(int row, const ShortAddress& address, const QString& text) {
    if (!InRange(row, rows()))
        return;
    Unindex(PositionOf(row));
    RowAt(row).shortAddress = address;
    Index(PositionOf(row));
    SetText(row, column::kShortAddress,
            text.isEmpty() ? QString::fromStdString(ShortAddressText(address)) : text);
    ValuesChanged(row);
}

void NodeListModel::setIeee(int row, const IeeeAddress& ieee, const QString& text) {
    if (!InRange(row, rows()))
        return;
    Unindex(PositionOf(row));
    RowAt(row).hasIeee = true;
    RowAt(row).ieee = ieee;
    Index(PositionOf(row));
    SetText(row, column::kMacAddress,
            text.isEmpty() ? QString::fromStdString(IeeeAddressText(ieee)) : text);
    ValuesChanged(row);
}

void NodeListModel::setDeviceType(int row, std::uint8_t deviceType) {
    if (!InRange(row, rows()))
        return;
    RowAt(row).deviceType = deviceType;
    ValuesChanged(row);
}

void NodeListModel::setSettings(int row, std::optional<NodeSettings> settings) {
    if (!InRange(row, rows()))
        return;
    if (settings)
        settings_.insert(PositionOf(row), std::move(*settings));
    else
        settings_.remove(PositionOf(row));
    ValuesChanged(row);
}

void NodeListModel::ValuesChanged(int row) {
    emit dataChanged(index(row, 0), index(row, column::kCount - 1),
                     {role::kShortAddress, role::kIeeeAddress, role::kDeviceType, role::kSettings});
}

void NodeListModel::SetText(int row, int column, const QString& text) {
    QString& cellText =
        rows_[static_cast<std::size_t>(PositionOf(row))].texts[static_cast<std::size_t>(column)];
    if (cellText == text)
        return;
    cellText = text;
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at, {Qt::DisplayRole});
}

int NodeListModel::insertTopRow(const QString& firstColumn) {
    beginInsertRows({}, 0, 0);
    Row row;
    row.texts[0] = firstColumn;
    // The values start as the empty texts read: no IEEE address, the short address an empty text
    // reads as.
    row.shortAddress = ShortAddressFromText({});
    rows_.push_back(std::move(row));
    Index(rows() - 1);
    endInsertRows();
    return 0;
}

template <typename Key>
void NodeListModel::Positions<Key>::insert(const Key& key, int position) {
    const auto found = newest.find(key);
    if (found == newest.end()) {
        newest.insert(key, position);
    } else if (found.value() < position) {
        older.insert(key, found.value());
        found.value() = position;
    } else {
        older.insert(key, position);
    }
}

template <typename Key>
void NodeListModel::Positions<Key>::remove(const Key& key, int position) {
    const auto found = newest.find(key);
    if (found == newest.end())
        return;
    if (found.value() != position) {
        older.remove(key, position);
        return;
    }
    // The next newest of the others takes its place.
    int next = -1;
    for (auto [it, end] = older.equal_range(key); it != end; ++it)
        next = std::max(next, it.value());
    if (next < 0) {
        newest.erase(found);
    } else {
        found.value() = next;
        older.remove(key, next);
    }
}

void NodeListModel::Index(int position) {
    const Row& row = rows_[static_cast<std::size_t>(position)];
    byShort_.insert(ShortKey(row.shortAddress), position);
    if (row.hasIeee)
        byIeee_.insert(IeeeKey(row.ieee), position);
}

void NodeListModel::Unindex(int position) {
    const Row& row = rows_[static_cast<std::size_t>(position)];
    byShort_.remove(ShortKey(row.shortAddress), position);
    if (row.hasIeee)
        byIeee_.remove(IeeeKey(row.ieee), position);
}

int NodeListModel::findShortAddress(const ShortAddress& address) const {
    const int position = byShort_.top(ShortKey(address));
    return position < 0 ? -1 : RowOf(position);
}

int NodeListModel::findIeee(const IeeeAddress& ieee) const {
    const int position = byIeee_.top(IeeeKey(ieee));
    return position < 0 ? -1 : RowOf(position);
}

void NodeListModel::clear() {
    if (rows_.empty())
        return;
    beginResetModel();
    rows_.clear();
    settings_.clear();
    byShort_.clear();
    byIeee_.clear();
    endResetModel();
}

}  // namespace pellicor
