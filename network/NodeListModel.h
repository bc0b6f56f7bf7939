#pragma once
// The rows of one node list (the Router list or the End Device list): five texts a row, newest
// row at the top. The lists are not the node table: rows come from the end of a discovery and
// from announcements, a late reply changes the table but not the rows, and a node can have a row
// in both lists. The texts are the only copy of a row's addresses that the requests use.
//
// A model of texts only: the views decide how rows look. Rows and columns out of range read as an
// empty text and are not written.

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <vector>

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

class NodeListModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit NodeListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    int rows() const { return static_cast<int>(rows_.size()); }
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    // Inserts a row at the top with the text of column 0; returns its index (0).
    int insertTopRow(const QString& firstColumn);
    // The topmost row whose "MAC address" text is exactly this; -1 when none.
    int findMacAddress(const QString& ieeeText) const;
    // The topmost row whose "Short address" text is exactly this; -1 when none.
    int findShortAddress(const QString& shortAddressText) const;
    void clear();

  private:
    std::vector<std::array<QString, column::kCount>> rows_;
};

}  // namespace pellicor
