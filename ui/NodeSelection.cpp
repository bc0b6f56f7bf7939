/*
 * Keeps one choice in the network: nothing, the adapter or a node. selectRow() and selectNode()
 * each start from one side, look up the other, store the result with Set() and then emit changed.
 * The address getters prefer the live hierarchy and fall back on the values stored with the
 * choice. When the hierarchy loses the node, or a model the choice rests on is reset, Gone() ends
 * the choice and emits changed with no originator.
 */
#include "ui/NodeSelection.h"

#include "network/NodeListModel.h"
#include "network/NodeRows.h"

namespace pellicor {

NodeSelection::NodeSelection(const HierarchyModel& hierarchy, const NodeListModel& routers,
                             const NodeListModel& endDevices, QObject* parent)
    : QObject(parent), hierarchy_(hierarchy), routers_(routers), endDevices_(endDevices) {
    // The node has gone from the hierarchy (its number stays, no longer present).
    connect(&hierarchy_, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (kind_ == Kind::Node && node_ >= 0 && HeldNode() == nullptr)
            Gone();
    });
    connect(&hierarchy_, &QAbstractItemModel::modelReset, this, [this] {
        // Node numbers index hierarchy_.nodes(), so a number kept over a reset could name another
        // node. The adapter's choice ends here as well.
        if (kind_ != Kind::None)
            Gone();
    });
    // The list of the chosen row has been emptied: the row has gone, and with it the choice.
    for (const NodeList list : {NodeList::Routers, NodeList::EndDevices}) {
        const NodeListModel* rows = &Rows(list);
        connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, [this, list] {
            // Noted before the reset, because Qt invalidates persistent indexes during it: by
            // modelReset, row_ no longer tells whether this list held the chosen row.
            rowLeaving_ = kind_ == Kind::Node && list_ == list && row_.isValid();
        });
        connect(rows, &QAbstractItemModel::modelReset, this, [this] {
            if (rowLeaving_) {
                rowLeaving_ = false;
                Gone();
            }
        });
    }
}

const NodeListModel& NodeSelection::Rows(NodeList list) const {
    return list == NodeList::EndDevices ? endDevices_ : routers_;
}

int NodeSelection::NodeOfRow(NodeList list, int row) const {
    const int node = NodeOfRowIn(hierarchy_, Rows(list), row);
    return node >= 0 ? node : kNone;
}

void NodeSelection::selectRow(NodeList list, int row, const QObject* by) {
    const NodeListModel& rows = Rows(list);
    if (row < 0 || row >= rows.rows()) {
        clear(by);
        return;
    }
    const auto values = rows.values(row);
    // The node is kNone when the hierarchy has no match for the row; the choice then rests on the
    // row's own addresses.
    Set(Kind::Node, NodeOfRow(list, row), values->shortAddress, values->ieee, list, row);
    emit changed(by);
}

void NodeSelection::selectNode(int node, const QObject* by) {
    if (node == kAdapter) {
        Set(Kind::Adapter, kAdapter, {}, std::nullopt, std::nullopt, -1);
        emit changed(by);
        return;
    }
    const auto& nodes = hierarchy_.nodes();
    if (node < 0 || node >= static_cast<int>(nodes.size()) ||
        !nodes[static_cast<std::size_t>(node)].present) {
        clear(by);
        return;
    }
    const HierarchyModel::Node& chosen = nodes[static_cast<std::size_t>(node)];
    // The list of its device type first, then the other one.
    const NodeList first =
        chosen.deviceType == kTypeEndDevice ? NodeList::EndDevices : NodeList::Routers;
    const NodeList second = first == NodeList::Routers ? NodeList::EndDevices : NodeList::Routers;
    // Stays empty when neither list has the node; the choice then stands without a row, and row()
    // returns nothing.
    std::optional<NodeList> list;
    int row = -1;
    for (const NodeList in : {first, second}) {
        row = RowOfNodeIn(Rows(in), chosen);
        if (row >= 0) {
            list = in;
            break;
        }
    }
    Set(Kind::Node, node, chosen.shortAddress, chosen.ieee, list, row);
    emit changed(by);
}

void NodeSelection::clear(const QObject* by) {
    Set(Kind::None, kNone, {}, std::nullopt, std::nullopt, -1);
    emit changed(by);
}

void NodeSelection::open(const QObject* by) {
    emit openRequested(by);
}

void NodeSelection::Gone() {
    Set(Kind::None, kNone, {}, std::nullopt, std::nullopt, -1);
    emit changed(nullptr);
}

// Emits nothing itself, so listeners run only once all fields are set. The callers emit changed
// even when the choice is the same as before, so a slot that selects again has to know when to
// stop.
void NodeSelection::Set(Kind kind, int node, const ShortAddress& shortAddress,
                        const std::optional<IeeeAddress>& ieee, std::optional<NodeList> list,
                        int row) {
    kind_ = kind;
    node_ = node;
    shortAddress_ = shortAddress;
    ieee_ = ieee;
    list_ = list.value_or(NodeList::Routers);
    // A persistent index moves with its row: with row 3 chosen, removing row 0 makes row() report
    // 2. When the chosen row itself is removed, the index turns invalid and row() returns nothing.
    row_ = list ? QPersistentModelIndex(Rows(*list).index(row, 0)) : QPersistentModelIndex();
    rowLeaving_ = false;
}

int NodeSelection::node() const {
    switch (kind_) {
        case Kind::Adapter:
            return kAdapter;
        case Kind::Node:
            return node_;
        case Kind::None:
            break;
    }
    return kNone;
}

const HierarchyModel::Node* NodeSelection::HeldNode() const {
    const auto& nodes = hierarchy_.nodes();
    if (kind_ != Kind::Node || node_ < 0 || node_ >= static_cast<int>(nodes.size()) ||
        !nodes[static_cast<std::size_t>(node_)].present)
        return nullptr;
    return &nodes[static_cast<std::size_t>(node_)];
}

ShortAddress NodeSelection::shortAddress() const {
    const HierarchyModel::Node* held = HeldNode();
    return held != nullptr ? held->shortAddress : shortAddress_;
}

std::optional<IeeeAddress> NodeSelection::ieee() const {
    const HierarchyModel::Node* held = HeldNode();
    // The stored address serves while the hierarchy's node has none, so one taken from a list row
    // is not lost.
    return held != nullptr && held->ieee ? held->ieee : ieee_;
}

std::optional<NodeRow> NodeSelection::row() const {
    if (kind_ != Kind::Node || !row_.isValid())
        return std::nullopt;
    return NodeRow{list_, row_.row()};
}

}  // namespace pellicor
