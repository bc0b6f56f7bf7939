/*
 * Fills the two node lists from discovery results and announcements, and translates between list
 * rows and hierarchy nodes in both directions. addDiscovered and announce both create rows through
 * addNodeRow, and stored names and settings reach a row through LoadStored, whether the row is
 * new, announced again or reloaded by loadNodeRow. Lookups put the IEEE address before the short
 * address, because an announcement can give a listed node a new short address. Row numbers count
 * from the top, so an insertion raises the number of each row already in that list by one, and a
 * number kept across it must be looked up again.
 */
#include "network/NodeRows.h"

#include <algorithm>

namespace pellicor {

namespace {

NodeList Other(NodeList list) {
    return list == NodeList::Routers ? NodeList::EndDevices : NodeList::Routers;
}

}  // namespace

// A known IEEE address decides alone: when no row carries it the result is -1, even if some row
// has the node's short address.
int RowOfNodeIn(const NodeListModel& rows, const HierarchyModel::Node& node) {
    return node.ieee ? rows.findIeee(*node.ieee) : rows.findShortAddress(node.shortAddress);
}

int NodeOfRowIn(const HierarchyModel& hierarchy, const NodeListModel& rows, int row) {
    const auto values = rows.values(row);
    if (!values)
        return -1;
    if (values->ieee) {
        if (const int byIeee = hierarchy.findIeee(*values->ieee); byIeee >= 0)
            return byIeee;
    }
    // A node whose IEEE address never came is known by its short address.
    const int byShort = hierarchy.findShort(values->shortAddress);
    // A row with an IEEE address gets here only when the hierarchy does not know that address. A
    // node that holds the same short address but has an IEEE address of its own is then a
    // different node, so it is refused.
    if (byShort >= 0 && !hierarchy.nodes()[static_cast<std::size_t>(byShort)].ieee)
        return byShort;
    return -1;
}

NodeListModel* NodeRows::rowsForDeviceType(std::uint8_t deviceType) {
    if (deviceType == kTypeEndDevice)
        return &endDevices_;
    if (deviceType == kTypeRouter)
        return &routers_;
    // addDiscovered relies on this null to pass over entries of other types.
    return nullptr;
}

ShortAddress NodeRows::shortAddressOf(NodeRow row) const {
    return list(row.list).shortAddress(row.row).value_or(ShortAddress{});
}

std::optional<NodeRow> NodeRows::rowOfNode(const HierarchyModel& hierarchy, int node) const {
    const auto& nodes = hierarchy.nodes();
    if (node < 0 || node >= static_cast<int>(nodes.size()) ||
        !nodes[static_cast<std::size_t>(node)].present)
        return std::nullopt;
    const HierarchyModel::Node& shown = nodes[static_cast<std::size_t>(node)];
    // The list of its device type first, then the other one.
    const NodeList first =
        shown.deviceType == kTypeEndDevice ? NodeList::EndDevices : NodeList::Routers;
    // Nothing here moves a row between the lists, so a node whose type has changed since its row
    // was made is still found in the second one.
    for (const NodeList in : {first, Other(first)}) {
        if (const int row = RowOfNodeIn(list(in), shown); row >= 0)
            return NodeRow{in, row};
    }
    return std::nullopt;
}

int NodeRows::nodeOfRow(const HierarchyModel& hierarchy, NodeRow row) const {
    return NodeOfRowIn(hierarchy, list(row.list), row.row);
}

std::optional<NodeRow> NodeRows::rowWithShortAddress(const ShortAddress& address) const {
    for (const NodeList in : {NodeList::Routers, NodeList::EndDevices}) {
        if (const int row = list(in).findShortAddress(address); row >= 0)
            return NodeRow{in, row};
    }
    return std::nullopt;
}

std::optional<NodeRow> NodeRows::rowCarrying(const IeeeAddress& ieee,
                                             std::optional<NodeRow> former) const {
    // The remembered row number is checked before it is believed: after one insertion at the top,
    // the node that was in row 0 is in row 1, and the searches below find it there.
    if (former) {
        const auto values = list(former->list).values(former->row);
        if (values && values->ieee == ieee)
            return former;
    }
    const NodeList first = former ? former->list : NodeList::Routers;
    for (const NodeList in : {first, Other(first)}) {
        if (const int row = list(in).findIeee(ieee); row >= 0)
            return NodeRow{in, row};
    }
    return std::nullopt;
}

bool NodeRows::loadNodeRow(NodeListModel& list, int row, const IeeeAddress& ieee) {
    return LoadStored(list, row, QString::fromStdString(IeeeAddressText(ieee)));
}

bool NodeRows::LoadStored(NodeListModel& list, int row, const QString& ieeeText) {
    const NodeSettingsStore store(settingsDir_);
    const auto texts = store.LoadRowTexts(ieeeText);
    // Nothing is written before the texts are known to exist. addNodeRow and announce count on
    // this: a new row keeps its provisional name and gets the defaults, a listed row keeps what it
    // shows.
    if (!texts)
        return false;
    list.setSettings(row, store.Load(ieeeText));
    list.setCell(row, column::kDeviceName, texts->name);
    list.setCell(row, column::kBaudRate, texts->baudText);
    list.setCell(row, column::kFlowControl, texts->flowText);
    return true;
}

int NodeRows::addNodeRow(NodeListModel& list, const ShortAddress& address, const IeeeAddress& ieee,
                         std::uint8_t deviceType, const QString& shortText,
                         const QString& ieeeText) {
    // Counted before the insertion, so the first row of an empty list is named "Node 1" and a list
    // of four rows gets "Node 5" next. A stored name replaces it in LoadStored.
    const int n = list.rows();
    const int row = list.insertTopRow(QStringLiteral("Node %1").arg(n + 1));
    list.setIeee(row, ieee, ieeeText);
    list.setDeviceType(row, deviceType);
    if (!LoadStored(list, row, ieeeText)) {
        list.setCell(row, column::kBaudRate, QStringLiteral("9600"));
        list.setCell(row, column::kFlowControl, QStringLiteral("0"));
    }
    list.setShortAddress(row, address, shortText);
    return row;
}

// Existing rows are not searched, unlike in announce: a node that is already listed gets another
// row above the old one.
void NodeRows::addDiscovered(const NodeTable& table) {
    const int count = std::clamp<int>(table.nodeCount, 0, kNodeTableCapacity);
    for (int k = 0; k < count; ++k) {
        const NodeEntry& entry = table.entries[static_cast<std::size_t>(k)];
        if (NodeListModel* rows = rowsForDeviceType(entry.deviceType))
            addNodeRow(*rows, entry.shortAddress, entry.ieee, entry.deviceType,
                       QString::fromStdString(ShortAddressText(entry.shortAddress)),
                       QString::fromStdString(IeeeAddressText(entry.ieee)));
    }
}

std::optional<ShortAddress> NodeRows::announce(const NodeAnnounce& node, const QString& shortText,
                                               const QString& ieeeText) {
    // An end device's row goes to the End Device list, any other type's to the Router list.
    NodeListModel& rows =
        list(node.deviceType == kTypeEndDevice ? NodeList::EndDevices : NodeList::Routers);
    // Only the list of the announced type is searched. A node listed as a router that now
    // announces itself as an end device gets a new row there, and its Router row stays as it was.
    const int row = rows.findIeee(node.ieee);
    if (row < 0) {
        addNodeRow(rows, node.address, node.ieee, node.deviceType, shortText, ieeeText);
        return std::nullopt;
    }
    // Must be read before setShortAddress overwrites it. A row at 12 34 announced as 56 78 ends
    // with 56 78, and the caller receives 12 34.
    const std::optional<ShortAddress> former = rows.shortAddress(row);
    rows.setShortAddress(row, node.address, shortText);
    rows.setDeviceType(row, node.deviceType);
    LoadStored(rows, row, ieeeText);
    return former;
}

// Changes the three texts only; the settings value that the row carries changes through
// setStoredSettings.
void NodeRows::showSettings(NodeRow row, const QString& name, const QString& baudText, bool flow) {
    NodeListModel& rows = list(row.list);
    rows.setCell(row.row, column::kDeviceName, name);
    rows.setCell(row.row, column::kBaudRate, baudText);
    rows.setCell(row.row, column::kFlowControl, flow ? QStringLiteral("1") : QStringLiteral("0"));
}

void NodeRows::setStoredSettings(NodeRow row, std::optional<NodeSettings> settings) {
    list(row.list).setSettings(row.row, std::move(settings));
}

void NodeRows::clear() {
    endDevices_.clear();
    routers_.clear();
}

}  // namespace pellicor
