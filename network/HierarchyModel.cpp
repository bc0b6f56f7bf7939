#include "network/HierarchyModel.h"

#include <algorithm>
#include <set>

namespace pellicor {

namespace {

// Internal ids: 1 is the adapter, node k is k + 2.
constexpr quintptr kAdapterId = 1;

quintptr IdOf(int node) {
    return static_cast<quintptr>(node) + 2;
}

std::uint16_t Key(const ShortAddress& a) {
    return static_cast<std::uint16_t>((a[0] << 8) | a[1]);
}

}  // namespace

QString DeviceTypeWord(std::uint8_t deviceType) {
    switch (deviceType) {
        case kTypeCoordinator:
            return QStringLiteral("coordinator");
        case kTypeRouter:
            return QStringLiteral("router");
        case kTypeEndDevice:
            return QStringLiteral("end device");
        default:
            return QStringLiteral("type %1").arg(deviceType);
    }
}

HierarchyModel::HierarchyModel(QObject* parent) : QAbstractItemModel(parent) {}

const std::vector<int>& HierarchyModel::childrenOf(int node) const {
    return node < 0 ? top_ : nodes_[static_cast<std::size_t>(node)].children;
}

int HierarchyModel::nodeOf(const QModelIndex& index) {
    if (!index.isValid() || index.internalId() < 2)
        return -1;
    return static_cast<int>(index.internalId() - 2);
}

QModelIndex HierarchyModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column < 0 || column >= kColumnCount)
        return {};
    if (!parent.isValid())
        return row == 0 ? createIndex(0, column, kAdapterId) : QModelIndex();
    const std::vector<int>& children = childrenOf(nodeOf(parent));
    if (row >= static_cast<int>(children.size()))
        return {};
    return createIndex(row, column, IdOf(children[static_cast<std::size_t>(row)]));
}

QModelIndex HierarchyModel::indexOfNode(int node) const {
    if (node < 0 || node >= static_cast<int>(nodes_.size()))
        return {};
    const std::vector<int>& siblings = childrenOf(nodes_[static_cast<std::size_t>(node)].parent);
    const auto at = std::find(siblings.begin(), siblings.end(), node);
    if (at == siblings.end())
        return {};
    return createIndex(static_cast<int>(at - siblings.begin()), 0, IdOf(node));
}

QModelIndex HierarchyModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kAdapterId)
        return {};
    const int node = nodeOf(child);
    const int up = nodes_[static_cast<std::size_t>(node)].parent;
    if (up < 0)
        return createIndex(0, 0, kAdapterId);
    return indexOfNode(up);
}

int HierarchyModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return 1;  // the adapter
    if (parent.column() != 0)
        return 0;
    return static_cast<int>(childrenOf(nodeOf(parent)).size());
}

int HierarchyModel::columnCount(const QModelIndex&) const {
    return kColumnCount;
}

QVariant HierarchyModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const bool adapter = index.internalId() == kAdapterId;
    if (role == IsAdapterRole)
        return adapter;
    if (adapter) {
        if (role == Qt::DisplayRole && index.column() == kName)
            return QStringLiteral("Adapter");
        if (role == Qt::DisplayRole && index.column() == kType)
            return DeviceTypeWord(kTypeCoordinator);
        if (role == DeviceTypeRole)
            return static_cast<int>(kTypeCoordinator);
        return {};
    }
    const Node& node = nodes_[static_cast<std::size_t>(nodeOf(index))];
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case kName:
                    return node.name;
                case kShortAddress:
                    return QString::fromStdString(ShortAddressText(node.shortAddress));
                case kType:
                    return DeviceTypeWord(node.deviceType);
                case kIeeeAddress:
                    return node.ieeeText;
                default:
                    return {};
            }
        case ShortAddressRole:
            return Key(node.shortAddress);
        case DeviceTypeRole:
            return static_cast<int>(node.deviceType);
        case IeeeTextRole:
            return node.ieeeText;
        case ParentUnknownRole:
            return node.parentUnknown;
        case ChildOverflowRole:
            return node.reportedChildren > kStoredChildren;
        default:
            return {};
    }
}

QVariant HierarchyModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
        case kName:
            return QStringLiteral("Name");
        case kShortAddress:
            return QStringLiteral("Short address");
        case kType:
            return QStringLiteral("Type");
        case kIeeeAddress:
            return QStringLiteral("IEEE address");
        default:
            return {};
    }
}

QString HierarchyModel::nameFor(const QString& ieeeText) const {
    return names_ && !ieeeText.isEmpty() ? names_(ieeeText) : QString();
}

int HierarchyModel::findIeee(const QString& ieeeText) const {
    if (ieeeText.isEmpty())
        return -1;
    for (std::size_t k = 0; k < nodes_.size(); ++k) {
        if (nodes_[k].ieeeText == ieeeText)
            return static_cast<int>(k);
    }
    return -1;
}

int HierarchyModel::findShort(const ShortAddress& address) const {
    for (std::size_t k = 0; k < nodes_.size(); ++k) {
        if (nodes_[k].shortAddress == address)
            return static_cast<int>(k);
    }
    return -1;
}

void HierarchyModel::rebuild(const NodeTable& table, const AddressList& addresses) {
    beginResetModel();
    nodes_.clear();
    top_.clear();
    const int count = std::clamp<int>(table.nodeCount, 0, kNodeTableCapacity);
    std::vector<int> nodeOfEntry(static_cast<std::size_t>(count), -1);
    std::set<std::uint16_t> placed;
    // One node per entry of this run; the first entry for a short address counts.
    for (int k = 0; k < count; ++k) {
        const NodeEntry& entry = table.entries[static_cast<std::size_t>(k)];
        if (!placed.insert(Key(entry.shortAddress)).second)
            continue;
        Node node;
        node.shortAddress = entry.shortAddress;
        node.deviceType = entry.deviceType;
        if (entry.detailsKnown)
            node.ieeeText = QString::fromStdString(IeeeAddressText(entry.ieee));
        node.name = nameFor(node.ieeeText);
        node.reportedChildren = entry.childCount;
        nodeOfEntry[static_cast<std::size_t>(k)] = static_cast<int>(nodes_.size());
        nodes_.push_back(node);
    }
    // Parents: a node listed by the adapter hangs under the adapter; any other node under the
    // first node that lists it as a child (a node never under itself or its own descendants).
    std::set<std::uint16_t> listed;
    for (int i = 0; i < std::min<int>(addresses.count, kAddressListCapacity); ++i)
        listed.insert(Key(addresses.addresses[static_cast<std::size_t>(i)]));
    auto isAncestor = [this](int maybeAncestor, int node) {
        for (int up = maybeAncestor; up >= 0; up = nodes_[static_cast<std::size_t>(up)].parent) {
            if (up == node)
                return true;
        }
        return false;
    };
    for (int k = 0; k < count; ++k) {
        const int parentNode = nodeOfEntry[static_cast<std::size_t>(k)];
        if (parentNode < 0)
            continue;
        const NodeEntry& entry = table.entries[static_cast<std::size_t>(k)];
        if (entry.childCount < 1 || entry.childCount > kStoredChildren)
            continue;
        for (std::size_t c = 0; c < entry.childCount; ++c) {
            const int child = findShort(entry.children[c]);
            if (child < 0 || listed.contains(Key(entry.children[c])))
                continue;
            Node& childNode = nodes_[static_cast<std::size_t>(child)];
            if (childNode.parent >= 0 || child == parentNode || isAncestor(parentNode, child))
                continue;
            childNode.parent = parentNode;
            nodes_[static_cast<std::size_t>(parentNode)].children.push_back(child);
        }
    }
    for (std::size_t k = 0; k < nodes_.size(); ++k) {
        if (nodes_[k].parent < 0) {
            nodes_[k].parentUnknown = !listed.contains(Key(nodes_[k].shortAddress));
            top_.push_back(static_cast<int>(k));
        }
    }
    endResetModel();
}

void HierarchyModel::announce(const ShortAddress& address, const IeeeAddress& ieee,
                              std::uint8_t deviceType) {
    const QString ieeeText = QString::fromStdString(IeeeAddressText(ieee));
    int known = findIeee(ieeeText);
    if (known < 0) {
        // Known only by its short address (its details never came): it gets its IEEE address.
        known = findShort(address);
        if (known >= 0 && !nodes_[static_cast<std::size_t>(known)].ieeeText.isEmpty())
            known = -1;
    }
    if (known >= 0) {
        Node& node = nodes_[static_cast<std::size_t>(known)];
        node.shortAddress = address;
        node.deviceType = deviceType;
        node.ieeeText = ieeeText;
        node.name = nameFor(ieeeText);
        const QModelIndex first = indexOfNode(known);
        emit dataChanged(first, first.siblingAtColumn(kColumnCount - 1));
        return;
    }
    Node node;
    node.shortAddress = address;
    node.deviceType = deviceType;
    node.ieeeText = ieeeText;
    node.name = nameFor(ieeeText);
    node.parentUnknown = true;
    const int row = static_cast<int>(top_.size());
    beginInsertRows(createIndex(0, 0, kAdapterId), row, row);
    top_.push_back(static_cast<int>(nodes_.size()));
    nodes_.push_back(node);
    endInsertRows();
}

void HierarchyModel::rename(const QString& ieeeText, const QString& name) {
    const int node = findIeee(ieeeText);
    if (node < 0)
        return;
    nodes_[static_cast<std::size_t>(node)].name = name;
    const QModelIndex at = indexOfNode(node);
    emit dataChanged(at, at);
}

void HierarchyModel::clear() {
    beginResetModel();
    nodes_.clear();
    top_.clear();
    endResetModel();
}

}  // namespace pellicor
