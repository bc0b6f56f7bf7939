#pragma once
// The hierarchy that discovery finds, kept live: the adapter at the root, the nodes of its address
// list under it, each node's children (as its node-info reply listed them) under that node. It
// fills while discovery runs (the session hands it the node table and the address list after each
// reply 0x13, 0x15 and 0x11 it dispatches), takes announcements as they come and follows stored
// names and settings. A node is known by its IEEE address where it has one, else by its short
// address. A node that no one lists (announced, or a stray reply) hangs under the adapter, marked
// "parent unknown"; a node that announces a new short address takes it and hangs where that
// address belongs.
//
// Changes reach the views as single insertions, moves, removals and data changes (never a reset
// while nodes come and go), so a view keeps its selection and what it has expanded, and a new
// node joins at the end of its parent's children.
//
// A model of texts and data only (columns: short address, name, type, IEEE address); the views
// (an outline, a map) decide how nodes look. For assistive tools, which read an outline's items
// as cells without their level or parent, the first column names the node ("1234 Pump house")
// and says where it hangs ("end device, under 1a2b Tank, 2 nodes under it"):
// Qt::AccessibleTextRole and Qt::AccessibleDescriptionRole; the map's drawing says the same.

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>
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
    enum Column { kShortAddress = 0, kName, kType, kIeeeAddress, kColumnCount };
    enum Role {
        ShortAddressRole = Qt::UserRole + 1,  // the short address as a number (0 .. 0xFFFF)
        DeviceTypeRole,                       // the device type byte (0 coordinator, 1, 2)
        IeeeTextRole,                         // "00124b0001020304" or empty
        ParentUnknownRole,                    // no known parent lists it
        ChildOverflowRole,                    // reported more children than the table stores
        IsAdapterRole,                        // the root
        NodeRole,                             // the node's number in nodes(); -1 for the adapter
        SettingsRole,  // the stored settings as text ("57600 baud, flow 1, 8,E,1"), or empty
    };

    // What Manager.ini keeps about a node, as texts.
    struct Stored {
        QString name;
        QString settings;  // "57600 baud, flow 1, 8,E,1"
    };
    // Looks up what is stored under an IEEE address text; nothing when nothing is.
    using StoredLookup = std::function<std::optional<Stored>(const QString& ieeeText)>;

    // (The small members come first, so the IEEE address costs no room of its own.)
    struct Node {
        ShortAddress shortAddress{};
        std::uint8_t deviceType = 0;
        bool parentUnknown = false;
        std::uint8_t reportedChildren = 0;
        bool present = true;  // false: gone (its number is not used again until clear())
        std::optional<IeeeAddress> ieee;  // none when the IEEE address is not known
        int parent = -1;                  // the parent node; -1: the adapter
        QString ieeeText;  // the IEEE address as shown, made from ieee; empty when not known
        QString name;      // as stored, empty when none is
        QString settings;  // as stored, empty when none are
        std::vector<int> children;  // in the order they joined
    };

    explicit HierarchyModel(QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void setStoredLookup(StoredLookup lookup) { stored_ = std::move(lookup); }

    // Takes what the node table and the address list hold now (the entries of this run): the
    // adapter's list, new nodes, types, IEEE addresses and children that replies have brought,
    // and the nodes whose entry has gone (a discovery cancelled between a node's two replies).
    // Cheap when nothing changed.
    void update(const NodeTable& table, const AddressList& addresses);
    // A node that announced itself: known (by IEEE address, or by short address while its IEEE
    // address is unknown) it takes the new short address and type, and a new short address moves
    // it; unknown it joins where its short address is listed, else under the adapter.
    void announce(const ShortAddress& address, const IeeeAddress& ieee, std::uint8_t deviceType);
    // The same with the IEEE address's text when the caller has it (the node shows that copy).
    void announce(const ShortAddress& address, const IeeeAddress& ieee, std::uint8_t deviceType,
                  const QString& ieeeText);
    // What is stored under the IEEE address changed (the editor's OK): name and settings again.
    void storedChanged(const IeeeAddress& ieee);
    void clear();

    // Every node ever added since clear(), gone ones included (see Node::present).
    const std::vector<Node>& nodes() const { return nodes_; }
    // The nodes present.
    int nodeCount() const { return presentCount_; }
    // The adapter's children, in order.
    const std::vector<int>& topLevel() const { return top_; }
    const std::vector<int>& childrenOf(int node) const;
    // The index of the node (column 0), of the adapter for -1; invalid for a gone node.
    QModelIndex indexOfNode(int node) const;
    // The node of an index; -1 for the adapter or an invalid index.
    static int nodeOf(const QModelIndex& index);
    // What assistive tools read of the node (-1: the adapter): its name ("1234 Pump house") and
    // where it hangs ("end device, under 1234 Pump house"; "parent unknown" when it is).
    QString accessibleName(int node) const;
    QString accessibleDescription(int node) const;
    // The present node with this IEEE address / short address (the first to join), or -1. By
    // lookup: an announcement of a new node costs the same with 10 nodes as with 100,000.
    int findIeee(const IeeeAddress& ieee) const;
    int findShort(const ShortAddress& address) const;

  private:
    // What a node is made of besides what it shows: its node-table entry as last taken (the
    // table's later changes win over an announcement, an announcement over the table's earlier
    // state), whether it announced itself, the children its node-info reply named.
    struct Source {
        std::optional<NodeEntry> entry;
        bool announced = false;
        std::vector<ShortAddress> listedChildren;
    };
    struct Placement {
        int parent = -1;
        bool parentUnknown = false;
    };

    // Places every present node as the facts now say, through single changes of the model.
    void settle();
    std::vector<Placement> placements() const;
    bool placed(int node) const;
    void insertNode(int node, const std::vector<Placement>& wanted, std::vector<bool>& done);
    void moveNode(int node, int newParent);
    void removeNode(int node);
    void resetTo(const std::vector<Placement>& wanted);
    void emitChanged(int node);
    void lookUpStored(Node& node) const;
    int addNode(Node node, Source source);
    // Where a node that has just joined by an announcement goes, and its insertion there: the
    // one change placements() would make (nothing refers to it but its short address).
    void placeNew(int node);

    // The first present node (in join order) of each IEEE address, of each short address, of
    // each short address among those without an IEEE address, and the first present node that
    // lists each short address as a child; made when first asked for after a change that is not
    // a new announced node, which keeps them itself.
    struct Lookup {
        QHash<std::uint64_t, int> byIeee;
        QHash<std::uint16_t, int> byShort;
        QHash<std::uint16_t, int> byShortWithoutIeee;
        QHash<std::uint16_t, int> firstLister;
        QSet<std::uint16_t> listed;
    };
    const Lookup& lookup() const;
    void forgetLookup() { lookup_.reset(); }
    int scanIeee(const std::optional<IeeeAddress>& ieee) const;
    mutable std::optional<Lookup> lookup_;

    std::vector<Node> nodes_;
    std::vector<Source> sources_;
    std::vector<bool> inTree_;  // the node is in the model's rows
    std::vector<int> top_;
    std::vector<ShortAddress> listed_;  // the adapter's address list
    int presentCount_ = 0;
    StoredLookup stored_;
};

// The device type as a word: "coordinator", "router", "end device", or "type %d".
QString DeviceTypeWord(std::uint8_t deviceType);

}  // namespace pellicor
