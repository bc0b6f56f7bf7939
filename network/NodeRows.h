#pragma once
// The rows of the two node lists (the Router list and the End Device list) and what makes them:
// a row for each node a discovery found when it ends, a row for an announced node (or its row
// taking the new short address), the stored name and settings of a node in its row. Rows are
// found by their address values, never by their texts: the row of a hierarchy node by its IEEE
// address (its short address while that is unknown), the node of a row the same way, each by
// lookup, so they cost the same with 10 rows as with 100,000.
//
// The session owns one and hands out only its two models, for views to attach to.

#include <QString>
#include <cstdint>
#include <optional>

#include "network/HierarchyModel.h"
#include "network/NodeListModel.h"
#include "network/NodeTable.h"
#include "nodes/NodeSettingsStore.h"
#include "protocol/Commands.h"

namespace pellicor {

// Which list a row is in.
enum class NodeList { Routers, EndDevices };

// A row of one of the lists.
struct NodeRow {
    NodeList list = NodeList::Routers;
    int row = -1;
    bool operator==(const NodeRow&) const = default;
};

// The topmost row of the list that carries the hierarchy node's addresses: its IEEE address, or
// its short address while that is unknown; -1 when none does.
int RowOfNodeIn(const NodeListModel& rows, const HierarchyModel::Node& node);
// The hierarchy node with the addresses of the list's row: by its IEEE address, else by its
// short address when the node found has no IEEE address; -1 when none.
int NodeOfRowIn(const HierarchyModel& hierarchy, const NodeListModel& rows, int row);

class NodeRows {
  public:
    // settingsDir: where Manager.ini is, which keeps the nodes' names and settings.
    explicit NodeRows(QString settingsDir) : settingsDir_(std::move(settingsDir)) {}
    NodeRows(const NodeRows&) = delete;
    NodeRows& operator=(const NodeRows&) = delete;

    NodeListModel& list(NodeList list) {
        return list == NodeList::EndDevices ? endDevices_ : routers_;
    }
    const NodeListModel& list(NodeList list) const {
        return list == NodeList::EndDevices ? endDevices_ : routers_;
    }
    NodeListModel& routers() { return routers_; }
    NodeListModel& endDevices() { return endDevices_; }
    // The list a device type's rows go to (an end device's to the End Device list, a router's to
    // the Router list); none for other types.
    NodeListModel* rowsForDeviceType(std::uint8_t deviceType);

    // The short address a row carries (the one its requests go to); 0000 out of range.
    ShortAddress shortAddressOf(NodeRow row) const;
    // The row of a hierarchy node: the row that carries its IEEE address (its short address while
    // that is unknown), in the list of its device type first, then in the other; none when no row
    // lists it (yet) or the node is not present.
    std::optional<NodeRow> rowOfNode(const HierarchyModel& hierarchy, int node) const;
    // The hierarchy node of a row (by its IEEE address; by its short address when the row has
    // none, or the node's IEEE address never came), or -1.
    int nodeOfRow(const HierarchyModel& hierarchy, NodeRow row) const;
    // The topmost row carrying the short address, in the Router list first; none when no row does.
    std::optional<NodeRow> rowWithShortAddress(const ShortAddress& address) const;
    // The row that carries the IEEE address: `former` when it still does, else the topmost that
    // does in former's list, then in the other (the Router list first when there is no former
    // row); none when no row does.
    std::optional<NodeRow> rowCarrying(const IeeeAddress& ieee,
                                       std::optional<NodeRow> former) const;

    // A new row at the top of the list with the node's values and its address texts (shared
    // with the trends and the hierarchy, so a node costs one copy of each), its stored name and
    // settings, or 9600 and flow 0 when none are stored. Returns its index (0).
    int addNodeRow(NodeListModel& list, const ShortAddress& address, const IeeeAddress& ieee,
                   std::uint8_t deviceType, const QString& shortText, const QString& ieeeText);
    // Puts the stored name and serial settings of the node into a row (the settings as values,
    // the name, rate and flow as texts); false, and the row as it was, when none are stored.
    bool loadNodeRow(NodeListModel& list, int row, const IeeeAddress& ieee);
    // The end of a discovery: a row for each node of the table (the first `nodeCount` entries)
    // of a router or an end device, in table order (the last one found on top).
    void addDiscovered(const NodeTable& table);
    // An announced node: the topmost row of its list (its device type's, the Router list for any
    // type but an end device) that carries its IEEE address takes the new short address, its
    // type and its stored settings; without one it gets a new row. The texts given are shared.
    // Returns the short address the row had before, when a row took the new one.
    std::optional<ShortAddress> announce(const NodeAnnounce& node, const QString& shortText,
                                         const QString& ieeeText);
    // The device editor's change as the row shows it: the name (as Manager.ini keeps it, on one
    // line), the rate's text and the flow flag (0 or 1).
    void showSettings(NodeRow row, const QString& name, const QString& baudText, bool flow);
    // The settings stored for the row's node, as the row's value.
    void setStoredSettings(NodeRow row, std::optional<NodeSettings> settings);
    void clear();

  private:
    // loadNodeRow with the IEEE address's text, the key Manager.ini files it under.
    bool LoadStored(NodeListModel& list, int row, const QString& ieeeText);

    QString settingsDir_;
    NodeListModel routers_;
    NodeListModel endDevices_;
};

}  // namespace pellicor
