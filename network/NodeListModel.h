#pragma once
// The rows of one node list (the Router list or the End Device list): five texts a row, newest
// row at the top. The lists are not the node table: rows come from the end of a discovery and
// from announcements, a late reply changes the table but not the rows, and a node can have a row
// in both lists.
//
// A row carries its node's values (short address, IEEE address or none, device type, stored
// settings), offered through roles and typed accessors; the requests take their address from
// these, never from a text. The texts are what the list shows: the session writes the address
// texts from the values (setShortAddress, setIeee). A text written through setCell sets the value
// it reads as (the hex-pair rule); a text edited through setData changes what is shown only.
//
// A row is found by its address values (its short address, its IEEE address) through indexes
// kept beside the rows, true after every insertion, change and clear, so finding a node's row
// costs the same with 10 rows as with 100,000. The texts play no part in finding a row: a row
// whose shown text was edited is still found by the address it carries.
//
// The views decide how rows look. Rows and columns out of range read as an empty text (and no
// values) and are not written.

#include <QAbstractTableModel>
#include <QHash>
#include <QMultiHash>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

#include <optional>

#include "nodes/NodeSettingsStore.h"
#include "protocol/Commands.h"

namespace pellicor {

// List columns.
namespace column {
inline constexpr int kDeviceName = 0;
inline constexpr int kBaudRate = 1;
inline constexpr int kFlowControl = 2;
inline constexpr int kShortAddress = 3;
inline constexpr int kMacAddress = 4;
inline constexpr int kCount = 5;
}  // namespace column

// The roles that offer a row's values (on any column of the row).
namespace role {
inline constexpr int kShortAddress = Qt::UserRole + 1;  // quint16, byte 0 high
inline constexpr int kIeeeAddress = Qt::UserRole + 2;   // quint64, most significant byte high;
                                                        // invalid when the row has none
inline constexpr int kDeviceType = Qt::UserRole + 3;    // int
inline constexpr int kSettings = Qt::UserRole + 4;      // NodeSettings; invalid when none stored
}  // namespace role

// The values of a node's row.
struct NodeRowValues {
    ShortAddress shortAddress{};
    std::optional<IeeeAddress> ieee;
    std::uint8_t deviceType = 0;
    std::optional<NodeSettings> settings;  // as stored; none when the node has none
    bool operator==(const NodeRowValues&) const = default;
};

class NodeListModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit NodeListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Edits the shown text of a cell (Qt::EditRole); the row's values stay.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    int rows() const { return static_cast<int>(rows_.size()); }
    QString cell(int row, int column) const;
    // Writes a cell's text; an address column's value becomes what the text reads as by the
    // hex-pair rule (an empty "MAC address" text: none).
    void setCell(int row, int column, const QString& text);
    // The row's values; none for a row out of range.
    std::optional<NodeRowValues> values(int row) const;
    std::optional<ShortAddress> shortAddress(int row) const;
    // Set a value and the text made from it (text: that text already made, to share it).
    void setShortAddress(int row, const ShortAddress& address, const QString& text = {});
    void setIeee(int row, const IeeeAddress& ieee, const QString& text = {});
    void setDeviceType(int row, std::uint8_t deviceType);
    void setSettings(int row, std::optional<NodeSettings> settings);
    // Inserts a row at the top with the text of column 0; returns its index (0).
    int insertTopRow(const QString& firstColumn);
    // The topmost row that carries this short address; -1 when none.
    int findShortAddress(const ShortAddress& address) const;
    // The topmost row that carries this IEEE address; -1 when none (a row without one never is).
    int findIeee(const IeeeAddress& ieee) const;
    void clear();

    // How many cells have been read through cell() and data(): the work a caller does on the
    // texts (lookups through the indexes read none).
    std::uint64_t cellReads() const { return cellReads_; }

  private:
    using Texts = std::array<QString, column::kCount>;
    // Rows are kept in the order they were inserted (row 0, the newest, last), so an insertion
    // at the top moves no index; the indexes map to these positions.
    int PositionOf(int row) const { return rows() - 1 - row; }
    int RowOf(int position) const { return rows() - 1 - position; }
    void SetText(int row, int column, const QString& text);
    void ValuesChanged(int row);
    // The row's addresses leave / join the indexes (around a change of its values).
    void Unindex(int position);
    void Index(int position);

    // Positions by key: the newest (the topmost row) in `newest`, the others, rare, in `older`.
    template <typename Key>
    struct Positions {
        QHash<Key, int> newest;
        QMultiHash<Key, int> older;
        void insert(const Key& key, int position);
        void remove(const Key& key, int position);
        int top(const Key& key) const { return newest.value(key, -1); }
        void clear() {
            newest.clear();
            older.clear();
        }
    };

    // Kept compact, as a flood of announcements makes a row each: the stored settings, rare, are
    // kept apart by position.
    struct Row {
        Texts texts;
        ShortAddress shortAddress{};
        std::uint8_t deviceType = 0;
        bool hasIeee = false;
        IeeeAddress ieee{};
    };
    Row& RowAt(int row) { return rows_[static_cast<std::size_t>(PositionOf(row))]; }
    const Row& RowAt(int row) const { return rows_[static_cast<std::size_t>(PositionOf(row))]; }
    std::vector<Row> rows_;
    QHash<int, NodeSettings> settings_;
    Positions<std::uint16_t> byShort_;
    Positions<std::uint64_t> byIeee_;  // rows without an IEEE address are not in it
    mutable std::uint64_t cellReads_ = 0;
};

}  // namespace pellicor

Q_DECLARE_METATYPE(pellicor::NodeSettings)
