/*
 * Presents the adapter and its nodes as a Qt tree model whose single top row is the adapter.
 * nodes_, sources_ and inTree_ run in parallel, indexed by node number: what is shown, where it
 * came from, and whether the node has a row. update() and announce() change the nodes first;
 * settle() then compares the tree the views have with the one placements() wants and gets there by
 * inserting, moving and removing rows. A newly announced node takes a shorter way through
 * placeNew(). Address searches use a lookup that is made on demand, so a change of addresses,
 * child lists or presence must drop it or bring it up to date.
 */
#include "network/HierarchyModel.h"

#include <QHash>
#include <algorithm>
#include <set>

namespace pellicor {

namespace {

// Internal ids: 1 is the adapter, node k is k + 2. A node keeps its number until clear(), so an
// index (and a persistent index) stays its node's while others come and go.
constexpr quintptr kAdapterId = 1;

// Not yet placed (see placements()).
constexpr int kUnplaced = -2;

// Needs a real node number: -1, which stands for the adapter elsewhere, would wrap round to 1, the
// adapter's own id.
quintptr IdOf(int node) {
    return static_cast<quintptr>(node) + 2;
}

// The first byte is the high one: {0x12, 0x34} gives 0x1234.
std::uint16_t Key(const ShortAddress& a) {
    return static_cast<std::uint16_t>((a[0] << 8) | a[1]);
}

// Byte 7 ends up highest and byte 0 lowest. The eight bytes fill the 64 bits exactly, so different
// addresses have different keys.
std::uint64_t Key(const IeeeAddress& ieee) {
    std::uint64_t key = 0;
    for (std::size_t k = 0; k < 8; ++k)
        key = (key << 8) | ieee[7 - k];
    return key;
}

// Unknown gives an empty text, which lookUpStored() takes as nothing to look up.
QString TextOf(const std::optional<IeeeAddress>& ieee) {
    return ieee ? QString::fromStdString(IeeeAddressText(*ieee)) : QString();
}

// For numbers already known to be 0 or more: a negative one would become a huge index.
std::size_t At(int node) {
    return static_cast<std::size_t>(node);
}

// Adds the node for the key unless the key has one (an earlier node).
template <typename Key>
void KeepFirst(QHash<Key, int>& hash, const Key& key, int node) {
    // QHash::insert replaces the value of a key it already has, so without this test the last node
    // would win. Called in ascending node order, the lowest number stays.
    if (!hash.contains(key))
        hash.insert(key, node);
}

}  // namespace

// A value outside the three known types is shown by its number instead of being left blank.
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

// ---- The model's rows
// ----------------------------------------------------------------------------

const std::vector<int>& HierarchyModel::childrenOf(int node) const {
    // A negative number means the adapter, whose children are top_. The reference points into the
    // model's own vectors, so it must not be kept across addNode(), which can move nodes_ in
    // memory.
    return node < 0 ? top_ : nodes_[At(node)].children;
}

// Gives -1 both for an invalid index and for the adapter. That suits childrenOf(), but a caller
// that must tell the two apart has to check before calling.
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
    // Only column 0 has children, the usual form of a Qt tree; rowCount() answers 0 for the other
    // columns to match.
    if (parent.column() != 0)
        return {};
    const std::vector<int>& children = childrenOf(nodeOf(parent));
    if (row >= static_cast<int>(children.size()))
        return {};
    return createIndex(row, column, IdOf(children[static_cast<std::size_t>(row)]));
}

// Finds the row by searching the siblings, as a node stores its parent but not its row. The index
// is in column 0, which is what parent() has to return.
QModelIndex HierarchyModel::indexOfNode(int node) const {
    if (node < 0)
        return createIndex(0, 0, kAdapterId);
    // A node that has no row yet, or whose row has been removed, gets an invalid index.
    if (!placed(node))
        return {};
    const std::vector<int>& siblings = childrenOf(nodes_[At(node)].parent);
    const auto at = std::find(siblings.begin(), siblings.end(), node);
    if (at == siblings.end())
        return {};
    return createIndex(static_cast<int>(at - siblings.begin()), 0, IdOf(node));
}

QModelIndex HierarchyModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == kAdapterId)
        return {};
    // A stored parent of -1 makes indexOfNode() return the adapter's index, so a top node's parent
    // is the adapter and not the invalid root.
    return indexOfNode(nodes_[At(nodeOf(child))].parent);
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
    // The adapter is told apart first and answered in full below, because nodeOf() gives -1 for it
    // and that must not reach nodes_.
    const bool adapter = index.internalId() == kAdapterId;
    if (role == IsAdapterRole)
        return adapter;
    // The accessible texts describe the whole row, so they are given on one column only and the
    // other cells add nothing.
    if (index.column() == kShortAddress &&
        (role == Qt::AccessibleTextRole || role == Qt::AccessibleDescriptionRole)) {
        const int number = adapter ? -1 : nodeOf(index);
        return role == Qt::AccessibleTextRole ? accessibleName(number)
                                              : accessibleDescription(number);
    }
    if (adapter) {
        if (role == Qt::DisplayRole && index.column() == kShortAddress)
            return QStringLiteral("Adapter");
        if (role == Qt::DisplayRole && index.column() == kType)
            return DeviceTypeWord(kTypeCoordinator);
        if (role == DeviceTypeRole)
            return static_cast<int>(kTypeCoordinator);
        if (role == NodeRole)
            return -1;
        return {};
    }
    const int number = nodeOf(index);
    const Node& node = nodes_[At(number)];
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case kShortAddress:
                    return QString::fromStdString(ShortAddressText(node.shortAddress));
                case kName:
                    return node.name;
                case kType:
                    return DeviceTypeWord(node.deviceType);
                case kIeeeAddress:
                    return node.ieeeText;
                default:
                    return {};
            }
        // The address as a number, with the first byte high, not as the text that the column
        // displays.
        case ShortAddressRole:
            return Key(node.shortAddress);
        case DeviceTypeRole:
            return static_cast<int>(node.deviceType);
        case IeeeTextRole:
            return node.ieeeText;
        case ParentUnknownRole:
            return node.parentUnknown;
        // True when the node reported more children than an entry stores. update() takes no child
        // addresses from such an entry, so the flag explains why they may be missing below the
        // node.
        case ChildOverflowRole:
            return node.reportedChildren > kStoredChildren;
        case NodeRole:
            return number;
        case SettingsRole:
            return node.settings;
        default:
            return {};
    }
}

QString HierarchyModel::accessibleName(int node) const {
    if (node < 0)
        return QStringLiteral("Adapter");
    const Node& shown = nodes_[At(node)];
    QString name = QString::fromStdString(ShortAddressText(shown.shortAddress));
    if (!shown.name.isEmpty())
        name += QLatin1Char(' ') + shown.name;
    return name;
}

// Builds one phrase from the type, the place and the number of direct children, for example
// "router, parent unknown, under the adapter, 2 nodes under it". Both middle parts appear together
// because a node with an unknown parent is placed under the adapter.
QString HierarchyModel::accessibleDescription(int node) const {
    QString text;
    if (node < 0) {
        text = DeviceTypeWord(kTypeCoordinator);
    } else {
        const Node& shown = nodes_[At(node)];
        text = DeviceTypeWord(shown.deviceType);
        if (shown.parentUnknown)
            text += QStringLiteral(", parent unknown");
        text += QStringLiteral(", under ") +
                (shown.parent < 0 ? QStringLiteral("the adapter") : accessibleName(shown.parent));
    }
    // Direct children only; nodes further down are not counted.
    const auto under = childrenOf(node).size();
    if (under == 1)
        text += QStringLiteral(", 1 node under it");
    else if (under > 1)
        text += QStringLiteral(", %1 nodes under it").arg(under);
    return text;
}

QVariant HierarchyModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
        case kShortAddress:
            return QStringLiteral("Short address");
        case kName:
            return QStringLiteral("Name");
        case kType:
            return QStringLiteral("Type");
        case kIeeeAddress:
            return QStringLiteral("IEEE address");
        default:
            return {};
    }
}

// ---- Lookups -----------------------------------------------------------------------------------

bool HierarchyModel::placed(int node) const {
    // Tells whether the node has a row, which is not the same as being present: after update()
    // marks a node as gone it stays placed until settle() removes its row, and a new node is
    // present before it is placed.
    return node >= 0 && At(node) < inTree_.size() && inTree_[At(node)];
}

int HierarchyModel::findIeee(const IeeeAddress& ieee) const {
    return lookup().byIeee.value(Key(ieee), -1);
}

// When several present nodes share the short address, the one with the lowest number is returned;
// -1 when there is none.
int HierarchyModel::findShort(const ShortAddress& address) const {
    return lookup().byShort.value(Key(address), -1);
}

// Reads nodes_ directly and not the lookup, so the answer is right in the middle of update(),
// where nodes are added and changed from entry to entry.
int HierarchyModel::scanIeee(const std::optional<IeeeAddress>& ieee) const {
    // Two empty optionals compare equal, so without this test an entry with no details would match
    // the first node whose IEEE address is unknown too.
    if (!ieee)
        return -1;
    for (std::size_t k = 0; k < nodes_.size(); ++k) {
        if (nodes_[k].present && nodes_[k].ieee == ieee)
            return static_cast<int>(k);
    }
    return -1;
}

// Built at the first question after forgetLookup() and kept until the next one. Only present nodes
// go in, in ascending order, so for each key the earliest node answers.
const HierarchyModel::Lookup& HierarchyModel::lookup() const {
    if (lookup_)
        return *lookup_;
    Lookup& made = lookup_.emplace();
    for (const ShortAddress& address : listed_)
        made.listed.insert(Key(address));
    for (std::size_t k = 0; k < nodes_.size(); ++k) {
        const Node& node = nodes_[k];
        if (!node.present)
            continue;
        const int n = static_cast<int>(k);
        const std::uint16_t key = Key(node.shortAddress);
        // Nodes without an IEEE address are kept apart so that announce() can find one by its
        // short address and complete it, without taking over a node known to be another device.
        if (node.ieee)
            KeepFirst(made.byIeee, Key(*node.ieee), n);
        else
            KeepFirst(made.byShortWithoutIeee, key, n);
        KeepFirst(made.byShort, key, n);
        // Remembers who names an address as a child even when no node has that address yet;
        // placeNew() uses it when the child turns up later.
        for (const ShortAddress& child : sources_[k].listedChildren)
            KeepFirst(made.firstLister, Key(child), n);
    }
    return made;
}

// Clears the name and settings when nothing is stored, so a node whose IEEE address changes does
// not keep those of the former address.
void HierarchyModel::lookUpStored(Node& node) const {
    std::optional<Stored> stored;
    if (stored_ && !node.ieeeText.isEmpty())
        stored = stored_(node.ieeeText);
    node.name = stored ? stored->name : QString();
    node.settings = stored ? stored->settings : QString();
}

// Grows the three parallel vectors together and returns the new number. The node has no row yet:
// the caller has to follow with settle() or placeNew(). References into nodes_ or sources_ taken
// earlier may no longer be valid.
int HierarchyModel::addNode(Node node, Source source) {
    node.present = true;
    nodes_.push_back(std::move(node));
    sources_.push_back(std::move(source));
    inTree_.push_back(false);
    ++presentCount_;
    return static_cast<int>(nodes_.size()) - 1;
}

// ---- What the session hands over ---------------------------------------------------------------

void HierarchyModel::update(const NodeTable& table, const AddressList& addresses) {
    // Matches each table entry to a node, or makes one, and changes only the node data on the way;
    // the rows stay as they are until settle() at the end.
    forgetLookup();
    listed_.assign(
        addresses.addresses.begin(),
        addresses.addresses.begin() + std::min<int>(addresses.count, kAddressListCapacity));
    // One flag per node, set when an entry has claimed it. Nodes left unclaimed are the candidates
    // for removal below.
    std::vector<bool> matched(nodes_.size(), false);
    std::set<std::uint16_t> seenShort;
    const int count = std::clamp<int>(table.nodeCount, 0, kNodeTableCapacity);
    for (int k = 0; k < count; ++k) {
        const NodeEntry& entry = table.entries[static_cast<std::size_t>(k)];
        // The first entry for a short address counts (the table holds none twice).
        if (!seenShort.insert(Key(entry.shortAddress)).second)
            continue;
        const std::optional<IeeeAddress> ieee =
            entry.detailsKnown ? std::optional<IeeeAddress>(entry.ieee) : std::nullopt;
        // Its node: the one with its IEEE address; else the one its entry made before, or one
        // with its short address whose IEEE address does not tell otherwise.
        int node = scanIeee(ieee);
        if (node >= 0 && matched[At(node)])
            continue;  // a second entry of the same node: the first counts
        // The first pass compares with the short address of the entry the node was last matched
        // to, the second with the address it shows now. Say the table has 0x1234 and an
        // announcement then changed the node to 0x5678: the entry still says 0x1234, and only the
        // first pass finds its node.
        for (int pass = 0; pass < 2 && node < 0; ++pass) {
            for (std::size_t n = 0; n < nodes_.size() && node < 0; ++n) {
                const Node& candidate = nodes_[n];
                if (!candidate.present || matched[n])
                    continue;
                // Both IEEE addresses are known and differ, so this is another device that has the
                // same short address.
                if (ieee && candidate.ieee && candidate.ieee != ieee)
                    continue;
                const std::optional<NodeEntry>& before = sources_[n].entry;
                const bool same = pass == 0 ? before && before->shortAddress == entry.shortAddress
                                            : candidate.shortAddress == entry.shortAddress;
                if (same)
                    node = static_cast<int>(n);
            }
        }
        std::vector<ShortAddress> children;
        // A count of 0 or above the storage limit gives an empty child list, though the reported
        // count itself is still kept for display.
        if (entry.childCount >= 1 && entry.childCount <= kStoredChildren)
            children.assign(entry.children.begin(), entry.children.begin() + entry.childCount);
        if (node < 0) {
            Node fresh;
            fresh.shortAddress = entry.shortAddress;
            fresh.deviceType = entry.deviceType;
            fresh.ieee = ieee;
            fresh.ieeeText = TextOf(ieee);
            fresh.reportedChildren = entry.childCount;
            lookUpStored(fresh);
            addNode(std::move(fresh), Source{entry, false, std::move(children)});
            // Keeps the flags as long as nodes_, which the search above indexes them by, and marks
            // the new node so that a later entry cannot claim it.
            matched.push_back(true);
            continue;
        }
        matched[At(node)] = true;
        Node& shown = nodes_[At(node)];
        Source& source = sources_[At(node)];
        // What the table changed since it was last taken wins; the rest stays as an
        // announcement may have set it.
        const std::optional<NodeEntry> before = source.entry;
        const Node was = shown;
        // Compares with the previous entry, not with what is shown. If the table said 0x1234
        // before and still does, a node announced since as 0x5678 keeps 0x5678; a new value in the
        // table replaces it.
        if (!before || before->shortAddress != entry.shortAddress)
            shown.shortAddress = entry.shortAddress;
        if (!before || before->deviceType != entry.deviceType)
            shown.deviceType = entry.deviceType;
        // An entry without details never erases a known IEEE address. A new one is taken when the
        // details have just arrived or differ from those of the previous entry.
        if (ieee && shown.ieee != ieee &&
            (!before || !before->detailsKnown || before->ieee != entry.ieee)) {
            shown.ieee = ieee;
            shown.ieeeText = TextOf(ieee);
            lookUpStored(shown);
        }
        shown.reportedChildren = entry.childCount;
        source.entry = entry;
        source.listedChildren = std::move(children);
        // Views are told only of a real difference, so taking the same table again causes no
        // repaint.
        if (shown.shortAddress != was.shortAddress || shown.deviceType != was.deviceType ||
            shown.ieee != was.ieee || shown.reportedChildren != was.reportedChildren) {
            emitChanged(node);
        }
    }
    // Nodes whose entry has gone: an announced one stays (without what the table said of its
    // children), any other goes.
    for (std::size_t n = 0; n < matched.size(); ++n) {
        // A node known only from an announcement has no entry to lose, so it is left alone here.
        if (matched[n] || !nodes_[n].present || !sources_[n].entry)
            continue;
        sources_[n].entry.reset();
        sources_[n].listedChildren.clear();
        if (sources_[n].announced) {
            if (nodes_[n].reportedChildren != 0) {
                nodes_[n].reportedChildren = 0;
                emitChanged(static_cast<int>(n));
            }
        } else {
            // Only the mark changes now; the row goes in settle(), after the node's present
            // children have moved elsewhere. The number is not given to another node.
            nodes_[n].present = false;
            --presentCount_;
        }
    }
    // Dropped again because the addresses and child lists have changed since the start, and a slot
    // on dataChanged may have had a lookup made halfway.
    forgetLookup();
    settle();
}

void HierarchyModel::announce(const ShortAddress& address, const IeeeAddress& ieee,
                              std::uint8_t deviceType) {
    announce(address, ieee, deviceType, QString::fromStdString(IeeeAddressText(ieee)));
}

void HierarchyModel::announce(const ShortAddress& address, const IeeeAddress& ieee,
                              std::uint8_t deviceType, const QString& givenText) {
    // An empty text from the caller is replaced by the formatted address, as lookUpStored() needs
    // a text to search with.
    const auto text = [&] {
        return givenText.isEmpty() ? QString::fromStdString(IeeeAddressText(ieee)) : givenText;
    };
    // This also makes sure that the lookup exists, which the code for a new node below relies on
    // when it adds to it.
    int known = findIeee(ieee);
    if (known < 0) {
        // Known only by its short address (its details never came): it gets its IEEE address.
        known = lookup().byShortWithoutIeee.value(Key(address), -1);
    }
    if (known < 0) {
        Node node;
        node.shortAddress = address;
        node.deviceType = deviceType;
        node.ieee = ieee;
        node.ieeeText = text();
        lookUpStored(node);
        const int added = addNode(std::move(node), Source{std::nullopt, true, {}});
        // The newest node is the first of its addresses only where no present node has them.
        Lookup& kept = lookup_.value();
        // The lookup is extended here, not dropped, and placeNew() needs the node in it. An
        // announced node lists no children, so these two addresses are all there is to add.
        KeepFirst(kept.byIeee, Key(ieee), added);
        KeepFirst(kept.byShort, Key(address), added);
        placeNew(added);
        return;
    }
    Node& node = nodes_[At(known)];
    // Set before the early return: even an announcement that changes nothing makes the node stay
    // when its table entry goes.
    sources_[At(known)].announced = true;
    if (node.shortAddress == address && node.deviceType == deviceType && node.ieee == ieee)
        return;  // nothing that places or shows it changed
    node.shortAddress = address;
    node.deviceType = deviceType;
    if (node.ieee != ieee) {
        node.ieee = ieee;
        node.ieeeText = text();
        lookUpStored(node);
    }
    emitChanged(known);
    // A new address can change who lists this node, and also which node an address refers to, so
    // the whole tree is worked out again.
    forgetLookup();
    settle();
}

// Adds a single row without working out the whole tree. That is enough because the node lists no
// children and so no other node's place depends on it. The lookup must already contain the node.
void HierarchyModel::placeNew(int node) {
    // Its short address refers to it if it is the first with it: under the adapter when the
    // adapter lists it, else under the first node that lists it as a child (which cannot be
    // under the new node: nothing is); otherwise under the adapter, parent unknown.
    const Lookup& known = lookup();
    const std::uint16_t key = Key(nodes_[At(node)].shortAddress);
    Placement wanted{-1, true};
    // If an earlier node has the same short address, the lists refer to that one, and this node
    // goes under the adapter with its parent unknown.
    if (known.byShort.value(key, -1) == node) {
        if (known.listed.contains(key))
            wanted = Placement{-1, false};
        else if (const int lister = known.firstLister.value(key, -1); lister >= 0)
            wanted = Placement{lister, false};
    }
    std::vector<int>& siblings = wanted.parent < 0 ? top_ : nodes_[At(wanted.parent)].children;
    const int row = static_cast<int>(siblings.size());
    // Qt has to be told before the list changes, and the node's own fields must be right before
    // endInsertRows(), when views start to ask about the row.
    beginInsertRows(indexOfNode(wanted.parent), row, row);
    siblings.push_back(node);
    nodes_[At(node)].parent = wanted.parent;
    nodes_[At(node)].parentUnknown = wanted.parentUnknown;
    inTree_[At(node)] = true;
    endInsertRows();
}

// Reads the name and settings again for one node. Neither affects where it is placed, so the tree
// and the lookup stay as they are.
void HierarchyModel::storedChanged(const IeeeAddress& ieee) {
    const int node = findIeee(ieee);
    if (node < 0)
        return;
    lookUpStored(nodes_[At(node)]);
    emitChanged(node);
}

// Node numbers start again at 0, so numbers kept from before mean nothing afterwards. The
// adapter's row remains, as it does not depend on the nodes.
void HierarchyModel::clear() {
    beginResetModel();
    nodes_.clear();
    sources_.clear();
    inTree_.clear();
    top_.clear();
    listed_.clear();
    presentCount_ = 0;
    forgetLookup();
    endResetModel();
}

// ---- Placing the nodes
// ---------------------------------------------------------------------------

// Where each present node belongs: a node the adapter lists under the adapter; any other under
// the first node (in the order they joined) that lists its short address as a child, unless that
// would put it under itself or its own descendants; the rest under the adapter, parent unknown.
std::vector<HierarchyModel::Placement> HierarchyModel::placements() const {
    // kUnplaced is distinct from -1, which already means placed under the adapter; the loops below
    // rely on the difference.
    std::vector<Placement> wanted(nodes_.size(), Placement{kUnplaced, false});
    QHash<std::uint16_t, int> byShort;
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
        if (nodes_[n].present && !byShort.contains(Key(nodes_[n].shortAddress)))
            byShort.insert(Key(nodes_[n].shortAddress), static_cast<int>(n));
    }
    // Done before the child lists are read, so the adapter's own list wins over a node that names
    // the same address.
    for (const ShortAddress& address : listed_) {
        const int node = byShort.value(Key(address), -1);
        if (node >= 0)
            wanted[At(node)] = Placement{-1, false};
    }
    for (std::size_t m = 0; m < nodes_.size(); ++m) {
        if (!nodes_[m].present)
            continue;
        for (const ShortAddress& address : sources_[m].listedChildren) {
            const int child = byShort.value(Key(address), -1);
            if (child < 0 || child == static_cast<int>(m) || wanted[At(child)].parent != kUnplaced)
                continue;
            bool loop = false;
            // Climbs from the lister towards the top and stops at a negative parent, be it the
            // adapter or not yet placed. If nodes 0 and 1 list each other and the adapter lists
            // neither, 1 goes under 0; then the climb from 1 reaches 0, so 0 is not put under 1
            // and ends up with its parent unknown.
            for (int up = static_cast<int>(m); up >= 0 && !loop; up = wanted[At(up)].parent)
                loop = up == child;
            if (!loop)
                wanted[At(child)] = Placement{static_cast<int>(m), false};
        }
    }
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
        if (nodes_[n].present && wanted[n].parent == kUnplaced)
            wanted[n] = Placement{-1, true};
    }
    return wanted;
}

void HierarchyModel::insertNode(int node, const std::vector<Placement>& wanted,
                                std::vector<bool>& done) {
    if (done[At(node)])
        return;
    done[At(node)] = true;
    const int parentNode = wanted[At(node)].parent;
    // The parent's row must exist first, or indexOfNode() would have no valid index to insert
    // under. The recursion ends because the wanted tree has no loop.
    if (parentNode >= 0 && !placed(parentNode))
        insertNode(parentNode, wanted, done);
    std::vector<int>& siblings = parentNode < 0 ? top_ : nodes_[At(parentNode)].children;
    const int row = static_cast<int>(siblings.size());
    beginInsertRows(indexOfNode(parentNode), row, row);
    siblings.push_back(node);
    nodes_[At(node)].parent = parentNode;
    nodes_[At(node)].parentUnknown = wanted[At(node)].parentUnknown;
    inTree_[At(node)] = true;
    endInsertRows();
}

// The new parent must differ from the old one and must not lie under the node, since Qt does not
// accept a move into the moved row's own subtree; settle() checks both.
void HierarchyModel::moveNode(int node, int newParent) {
    const int oldParent = nodes_[At(node)].parent;
    std::vector<int>& from = oldParent < 0 ? top_ : nodes_[At(oldParent)].children;
    std::vector<int>& to = newParent < 0 ? top_ : nodes_[At(newParent)].children;
    const int row = static_cast<int>(std::find(from.begin(), from.end(), node) - from.begin());
    // Both indexes are taken before the lists change, because indexOfNode() finds rows by
    // searching those lists.
    const QModelIndex fromIndex = indexOfNode(oldParent);
    const QModelIndex toIndex = indexOfNode(newParent);
    // Counted before the move, as beginMoveRows() expects: with 3 children already there, the node
    // goes in at row 3. The two parents differ, so taking it out of the old list does not shift
    // this.
    const int toRow = static_cast<int>(to.size());
    beginMoveRows(fromIndex, row, row, toIndex, toRow);
    from.erase(from.begin() + row);
    to.push_back(node);
    nodes_[At(node)].parent = newParent;
    endMoveRows();
}

void HierarchyModel::removeNode(int node) {
    // A copy, because each removeNode() below erases its node from the original list. The subtree
    // leaves from the bottom up, one row at a time.
    const std::vector<int> children = nodes_[At(node)].children;
    for (const int child : children)
        removeNode(child);  // gone too: present nodes have moved away before
    const int parentNode = nodes_[At(node)].parent;
    std::vector<int>& siblings = parentNode < 0 ? top_ : nodes_[At(parentNode)].children;
    const int row =
        static_cast<int>(std::find(siblings.begin(), siblings.end(), node) - siblings.begin());
    beginRemoveRows(indexOfNode(parentNode), row, row);
    siblings.erase(siblings.begin() + row);
    // The slot in nodes_ remains, so the numbers of the other nodes, and the ids made from them,
    // do not shift.
    inTree_[At(node)] = false;
    nodes_[At(node)].parent = -1;
    endRemoveRows();
}

// Covers the full row. A node without a row needs no signal, as views read its data when the row
// is inserted.
void HierarchyModel::emitChanged(int node) {
    if (!placed(node))
        return;
    const QModelIndex first = indexOfNode(node);
    emit dataChanged(first, first.siblingAtColumn(kColumnCount - 1));
}

// Rebuilds the child lists from nothing in node order, without single row steps. A reset makes
// views drop their persistent indexes, and with them selection and expansion, which is why
// settle() tries the steps first.
void HierarchyModel::resetTo(const std::vector<Placement>& wanted) {
    beginResetModel();
    top_.clear();
    for (Node& node : nodes_)
        node.children.clear();
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
        inTree_[n] = nodes_[n].present;
        if (!nodes_[n].present)
            continue;
        nodes_[n].parent = wanted[n].parent;
        nodes_[n].parentUnknown = wanted[n].parentUnknown;
        (wanted[n].parent < 0 ? top_ : nodes_[At(wanted[n].parent)].children)
            .push_back(static_cast<int>(n));
    }
    endResetModel();
}

// The order matters: inserts come first so that a new parent has a row before others move to it,
// then moves, and removals last, because removeNode() takes the whole subtree with it and present
// nodes must have left by then.
void HierarchyModel::settle() {
    const std::vector<Placement> wanted = placements();
    // New nodes join at the end of their parent's children, parents first.
    std::vector<bool> done(nodes_.size(), false);
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
        done[n] = done[n] || placed(static_cast<int>(n));
        if (nodes_[n].present && !done[n])
            insertNode(static_cast<int>(n), wanted, done);
    }
    // Nodes whose parent changed move to the end of the new parent's children. A move under a
    // node that is, for now, its own descendant is put off until that node has moved.
    auto isUnder = [this](int node, int ancestor) {
        for (int up = node; up >= 0; up = nodes_[At(up)].parent) {
            if (up == ancestor)
                return true;
        }
        return false;
    };
    // Repeats until a round moves nothing. Suppose node 1 is under node 0 and the wanted tree is
    // the reverse, with 1 under the adapter: 0 cannot move under 1 yet and is skipped, 1 moves to
    // the adapter, and the next round moves 0 under 1.
    for (bool moved = true; moved;) {
        moved = false;
        for (std::size_t n = 0; n < nodes_.size(); ++n) {
            const int node = static_cast<int>(n);
            if (!nodes_[n].present || nodes_[n].parent == wanted[n].parent)
                continue;
            if (wanted[n].parent >= 0 && isUnder(wanted[n].parent, node))
                continue;
            moveNode(node, wanted[n].parent);
            moved = true;
        }
    }
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
        if (nodes_[n].present && nodes_[n].parent != wanted[n].parent) {
            resetTo(wanted);  // never expected: the wanted tree has no loop
            return;
        }
    }
    // Gone nodes leave (their present children have moved away).
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
        if (!nodes_[n].present && placed(static_cast<int>(n)))
            removeNode(static_cast<int>(n));
    }
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
        // Catches a change of the flag with or without a move. A node under the adapter with its
        // parent unknown that the adapter now lists keeps its row and parent, so only this signal
        // tells the views.
        if (nodes_[n].present && nodes_[n].parentUnknown != wanted[n].parentUnknown) {
            nodes_[n].parentUnknown = wanted[n].parentUnknown;
            emitChanged(static_cast<int>(n));
        }
    }
}

}  // namespace pellicor
