#pragma once
// The hierarchy that discovery found: the adapter at the root, the nodes of its address list
// under it, each node's children (as its node-info reply listed them) under that node. Nodes that
// announced themselves without a known parent hang under the adapter, marked so. A node is known
// by its IEEE address where it has one, else by its short address.
//
// A model of texts and data only (columns: name, short address, type, IEEE address); the views
// (an outline, a map) decide how nodes look.

#include <QAbstractItemModel>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "network/NodeTable.h"
#include "protocol/Commands.h"

namespace pellicor {

class HierarchyModel final : public QAbstractItemModel {
    Q_OBJECT
  public:
    enum Column { kName = 0, kShortAddress, kType, kIeeeAddress, kColumnCount };
    enum Role {
        ShortAddressRole = Qt::UserRole + 1,  // the short address as a number (0 .. 0xFFFF)
        DeviceTypeRole,                       // the device type byte (0 coordinator, 1, 2)
        IeeeTextRole,                         // "00124B0001020304" or empty
        ParentUnknownRole,                    // announced without a known parent
        ChildOverflowRole,                    // reported more children than the table stores
        IsAdapterRole,                        // the root
    };

    struct Node {
        ShortAddress shortAddress{};
        std::uint8_t deviceType = 0;
        QString ieeeText;  // empty when the IEEE address is not known
        QString name;
        int parent = -1;  // index of the parent node; -1: the adapter
        bool parentUnknown = false;
        std::uint8_t reportedChildren = 0;
        std::vector<int> children;
    };

    // Names a node from its IEEE address text (Manager.ini), empty when none is stored.
    using NameLookup = std::function<QString(const QString& ieeeText)>;

    explicit HierarchyModel(QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void setNameLookup(NameLookup lookup) { names_ = std::move(lookup); }
    // The whole tree again from the node table and the address list (entries of this run).
    void rebuild(const NodeTable& table, const AddressList& addresses);
    // A node that announced itself: known (by IEEE address) it takes the new short address and
    // type; unknown it hangs under the adapter with its parent unknown.
    void announce(const ShortAddress& address, const IeeeAddress& ieee, std::uint8_t deviceType);
    // The stored name of the node with this IEEE address changed.
    void rename(const QString& ieeeText, const QString& name);
    void clear();

    const std::vector<Node>& nodes() const { return nodes_; }
    // Top-level nodes (the adapter's children), in order.
    const std::vector<int>& topLevel() const { return top_; }
    // The index of the node, or an invalid index.
    QModelIndex indexOfNode(int node) const;
    // The node of an index; -1 for the adapter or an invalid index.
    static int nodeOf(const QModelIndex& index);
    int findIeee(const QString& ieeeText) const;
    int findShort(const ShortAddress& address) const;

  private:
    const std::vector<int>& childrenOf(int node) const;
    QString nameFor(const QString& ieeeText) const;

    std::vector<Node> nodes_;
    std::vector<int> top_;
    NameLookup names_;
};

// The device type as a word: "coordinator", "router", "end device", or "type %d".
QString DeviceTypeWord(std::uint8_t deviceType);

}  // namespace pellicor
