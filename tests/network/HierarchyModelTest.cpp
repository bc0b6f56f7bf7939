// The live hierarchy: fed reply by reply as the session feeds it during a discovery (the node
// table operations, then update), and by announcements. Every model change goes through
// QAbstractItemModelTester, and the tree is read back through the item-model interface only.

#include "network/HierarchyModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStringList>
#include <memory>
#include <vector>

#include "link/Frame.h"
#include "support/CoreTestApp.h"

namespace pellicor {
namespace {

// High byte first, the order in which replies carry short addresses: 0x1a2b becomes {0x1a, 0x2b}.
ShortAddress Addr(std::uint16_t a) {
    return {static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)};
}
// An IEEE address as received (least significant byte first) whose text ends in the address.
IeeeAddress IeeeOf(std::uint16_t a) {
    // The last five bytes are the same for every address, so only the first two tell nodes apart:
    // 0x1a2b gives 2b 1a 00 00 01 4b 12 00, which reads backwards as 00124b0100001a2b.
    return {
        static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8), 0, 0, 1, 0x4b, 0x12, 0};
}
QString IeeeTextOf(std::uint16_t a) {
    return QString::fromStdString(IeeeAddressText(IeeeOf(a)));
}

// Builds a frame of three header bytes and the payload. The payload length goes into a single
// byte, so a payload has to stay below 256 bytes for the header to match it.
Frame Reply(std::uint8_t command, std::vector<std::uint8_t> payload) {
    Frame frame;
    frame.bytes = {kDirectionFromAdapter, command, static_cast<std::uint8_t>(payload.size())};
    frame.bytes.insert(frame.bytes.end(), payload.begin(), payload.end());
    return frame;
}

// Holds one table, address list and model per test. Each helper applies one reply and then calls
// update, so the model is checked after every single step. The tester points at the model and is
// declared after it, so it is destroyed first.
class HierarchyModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::CoreTestApp();
        // Attached while the model is still empty, so it sees every later signal. In Fatal mode an
        // inconsistent change aborts the run at the change itself, not at some later expectation.
        tester = std::make_unique<QAbstractItemModelTester>(
            &model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    // The replies as the session dispatches them: the table first, then the hierarchy.
    void List(const std::vector<std::uint16_t>& shorts) {
        std::vector<std::uint8_t> payload{static_cast<std::uint8_t>(shorts.size())};
        for (const std::uint16_t s : shorts) {
            payload.push_back(static_cast<std::uint8_t>(s >> 8));
            payload.push_back(static_cast<std::uint8_t>(s));
        }
        // The temporary frame lives until the end of this statement, so the reader's bytes stay
        // valid for the whole call. Splitting the expression could leave the reader with bytes
        // that are gone.
        StoreAddressList(addresses, PayloadReader(Reply(CMD_ADDRESS_LIST, payload).bytes));
        model.update(table, addresses);
    }
    // Appends an entry on each call, so a test calls it once per address, and before Info for that
    // address.
    void Type(std::uint16_t s, std::uint8_t type) {
        AppendNodeType(table,
                       PayloadReader(Reply(CMD_NODE_TYPE, {static_cast<std::uint8_t>(s >> 8),
                                                           static_cast<std::uint8_t>(s), type})
                                         .bytes));
        model.update(table, addresses);
    }
    // The payload is the short address, eight IEEE bytes, a child count and two bytes per child. A
    // reportedChildren of zero or more replaces the real count, so Info(s, {}, 7) claims seven
    // children and sends none.
    void Info(std::uint16_t s, const std::vector<std::uint16_t>& children,
              int reportedChildren = -1) {
        std::vector<std::uint8_t> payload{static_cast<std::uint8_t>(s >> 8),
                                          static_cast<std::uint8_t>(s)};
        const IeeeAddress ieee = IeeeOf(s);
        payload.insert(payload.end(), ieee.begin(), ieee.end());
        payload.push_back(static_cast<std::uint8_t>(
            reportedChildren >= 0 ? reportedChildren : static_cast<int>(children.size())));
        for (const std::uint16_t c : children) {
            payload.push_back(static_cast<std::uint8_t>(c >> 8));
            payload.push_back(static_cast<std::uint8_t>(c));
        }
        FillNodeInfo(table, PayloadReader(Reply(CMD_NODE_INFO, payload).bytes));
        model.update(table, addresses);
    }
    void Node(std::uint16_t s, std::uint8_t type, const std::vector<std::uint16_t>& children = {}) {
        Type(s, type);
        Info(s, children);
    }

    // The tree below the adapter through the model's interface: "1a2b[3c4d,5e6f],~0011", a
    // tilde marking a node whose parent is unknown.
    QString Tree(const QModelIndex& parent = {}) const {
        // An invalid parent stands for the adapter's own row, so the text starts with the
        // adapter's children and never shows the adapter.
        const QModelIndex at = parent.isValid() ? parent : model.index(0, 0);
        QStringList parts;
        for (int row = 0; row < model.rowCount(at); ++row) {
            const QModelIndex child = model.index(row, HierarchyModel::kShortAddress, at);
            QString part = child.data(HierarchyModel::ParentUnknownRole).toBool()
                               ? QStringLiteral("~")
                               : QString();
            part += child.data().toString();
            // The recursion passes the short-address column's index as the parent, so the brackets
            // depend on the model counting children through that column. A loop in the model would
            // keep this from ending.
            if (model.rowCount(child) > 0)
                part += QLatin1Char('[') + Tree(child) + QLatin1Char(']');
            parts << part;
        }
        return parts.join(QLatin1Char(','));
    }

    QString Column(std::uint16_t s, int column, int role = Qt::DisplayRole) const {
        const int node = model.findShort(Addr(s));
        return model.indexOfNode(node).siblingAtColumn(column).data(role).toString();
    }

    NodeTable table;
    AddressList addresses;
    HierarchyModel model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(HierarchyModelTest, FillsReplyByReplyAsDiscoveryRunsWithoutEverResetting) {
    // A reset would invalidate every persistent index a view holds, so growth has to arrive as row
    // insertions.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "Adapter");
    EXPECT_EQ(model.data(model.index(0, HierarchyModel::kType)).toString(), "coordinator");

    List({0x1a2b, 0x2b3c, 0x796f});
    // The address list alone creates no node; a row appears with the node's type reply.
    EXPECT_EQ(Tree(), "");
    Type(0x1a2b, kTypeRouter);
    EXPECT_EQ(Tree(), "1a2b");  // known from its type reply on
    EXPECT_EQ(Column(0x1a2b, HierarchyModel::kIeeeAddress), "");
    Info(0x1a2b, {0x3c4d, 0x5e6f});
    EXPECT_EQ(Column(0x1a2b, HierarchyModel::kIeeeAddress), IeeeTextOf(0x1a2b));
    Node(0x2b3c, kTypeRouter);
    Node(0x796f, kTypeEndDevice);
    // 3c4d and 5e6f are already listed as children of 1a2b, but stay out of the tree until their
    // own type replies arrive.
    EXPECT_EQ(Tree(), "1a2b,2b3c,796f");
    Node(0x3c4d, kTypeEndDevice);
    EXPECT_EQ(Tree(), "1a2b[3c4d],2b3c,796f");
    Node(0x5e6f, kTypeEndDevice);
    EXPECT_EQ(Tree(), "1a2b[3c4d,5e6f],2b3c,796f");
    EXPECT_EQ(Column(0x5e6f, HierarchyModel::kType), "end device");
    EXPECT_EQ(Column(0x2b3c, HierarchyModel::kType), "router");

    EXPECT_EQ(resets.count(), 0);
    // Info replies update rows in place, and 3c4d and 5e6f go straight under 1a2b. A node inserted
    // under the adapter first and then inserted again elsewhere would raise this count.
    EXPECT_EQ(inserted.count(), 5);  // one insertion per node
    EXPECT_EQ(model.nodeCount(), 5);
    model.update(table, addresses);  // nothing new: nothing changes
    EXPECT_EQ(inserted.count(), 5);
}

TEST_F(HierarchyModelTest, AnnouncementsJoinMoveAndKeepOneNodePerIeeeAddress) {
    List({0x1a2b});
    Node(0x1a2b, kTypeRouter, {0x3c4d});
    Node(0x3c4d, kTypeEndDevice);

    struct Case {
        const char* what;
        std::uint16_t shortAddress;
        std::uint16_t ieeeOf;
        std::uint8_t type;
        const char* tree;
    };
    // The cases build on each other, so their order matters. In the third, 1a2b lists 3c4d but not
    // 4444, so the moved node loses its parent. In the fourth, the device from 0011 takes 3c4d and
    // lands under 1a2b, whose list has not changed.
    const Case cases[] = {
        {"a stranger hangs under the adapter", 0x0011, 0x0011, kTypeEndDevice, "1a2b[3c4d],~0011"},
        {"a known node at its own address stays where it is", 0x3c4d, 0x3c4d, kTypeEndDevice,
         "1a2b[3c4d],~0011"},
        {"a known IEEE address with a new short address moves its node", 0x4444, 0x3c4d,
         kTypeEndDevice, "1a2b,~0011,~4444"},
        {"the stranger comes back at the address its parent lists", 0x3c4d, 0x0011, kTypeEndDevice,
         "1a2b[3c4d],~4444"},
    };
    for (const Case& c : cases) {
        model.announce(Addr(c.shortAddress), IeeeOf(c.ieeeOf), c.type);
        EXPECT_EQ(Tree(), c.tree) << c.what;
    }
    // Four short addresses were used, but only three IEEE addresses, and those decide the count.
    EXPECT_EQ(model.nodeCount(), 3);
    EXPECT_EQ(Column(0x4444, HierarchyModel::kIeeeAddress), IeeeTextOf(0x3c4d));
}

// A new node that announces itself joins with one insertion where the whole rule puts it: under
// the adapter when the adapter lists its address, under the first node that lists it as a child,
// else under the adapter with its parent unknown (also when another node has its short address).
// Placing every node anew afterwards moves nothing.
TEST_F(HierarchyModelTest, AnAnnouncedNewNodeJoinsWhereTheWholeRulePutsIt) {
    List({0x1a2b, 0x0042});
    Node(0x1a2b, kTypeRouter, {0x3c4d, 0x5e6f});
    Node(0x2b3c, kTypeRouter, {0x5e6f, 0x7777});
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.announce(Addr(0x5e6f), IeeeOf(0x5e6f), kTypeEndDevice);  // the first to list it
    model.announce(Addr(0x0042), IeeeOf(0x0042), kTypeRouter);     // the adapter lists it
    model.announce(Addr(0x7777), IeeeOf(0x7777), kTypeEndDevice);  // only 2b3c lists it
    model.announce(Addr(0x9999), IeeeOf(0x9999), kTypeEndDevice);  // no one lists it
    model.announce(Addr(0x5e6f), IeeeOf(0x1234), kTypeEndDevice);  // its address is taken
    const QString tree = "1a2b[5e6f],~2b3c[7777],0042,~9999,~5e6f";
    EXPECT_EQ(Tree(), tree);
    EXPECT_EQ(inserted.count(), 5);
    model.update(table, addresses);
    EXPECT_EQ(Tree(), tree);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(model.findIeee(IeeeOf(0x1234)), model.nodeCount() - 1);
    EXPECT_EQ(model.findShort(Addr(0x5e6f)), model.findIeee(IeeeOf(0x5e6f)));
}

TEST_F(HierarchyModelTest, ANodeKnownByItsShortAddressTakesItsAnnouncedIeeeAddress) {
    List({0x1a2b});
    Type(0x1a2b, kTypeRouter);  // no details: known by its short address only
    model.announce(Addr(0x1a2b), IeeeOf(0x1a2b), kTypeRouter);
    EXPECT_EQ(Tree(), "1a2b");
    EXPECT_EQ(model.nodeCount(), 1);
    EXPECT_EQ(Column(0x1a2b, HierarchyModel::kIeeeAddress), IeeeTextOf(0x1a2b));
    // This reply carries the same IEEE address the announcement gave, so it must match the
    // existing node.
    Info(0x1a2b, {});  // the details come late: still one node
    EXPECT_EQ(model.nodeCount(), 1);
}

TEST_F(HierarchyModelTest, AnAnnouncementBeforeItsReplyIsTheSameNodeAndJoinsUnderItsParent) {
    List({0x1a2b});
    Node(0x1a2b, kTypeRouter, {0x3c4d});
    // 1a2b's child list already names 3c4d, so the parent is known and no tilde appears even
    // without a type reply.
    model.announce(Addr(0x3c4d), IeeeOf(0x3c4d), kTypeEndDevice);
    EXPECT_EQ(Tree(), "1a2b[3c4d]");
    Node(0x3c4d, kTypeEndDevice);
    EXPECT_EQ(Tree(), "1a2b[3c4d]");
    EXPECT_EQ(model.nodeCount(), 1 + 1);
}

TEST_F(HierarchyModelTest, ANodeLeftOutOfACancelledDiscoveryLeavesAnAnnouncedOneStays) {
    List({0x1a2b, 0x2b3c});
    Node(0x1a2b, kTypeRouter);
    Type(0x2b3c, kTypeRouter);
    model.announce(Addr(0x0011), IeeeOf(0x0011), kTypeEndDevice);
    EXPECT_EQ(Tree(), "1a2b,2b3c,~0011");
    // Lowering the count drops the last entry, which is 2b3c because its type reply came last. The
    // address list still holds 2b3c, so being listed does not keep a node; 0011 was never in the
    // table and stays.
    table.nodeCount = 1;  // cancelled between 2b3c's two requests: its entry is dropped
    model.update(table, addresses);
    EXPECT_EQ(Tree(), "1a2b,~0011");
    EXPECT_EQ(model.nodeCount(), 2);
    EXPECT_EQ(model.findShort(Addr(0x2b3c)), -1);
}

TEST_F(HierarchyModelTest, LoopsAndChildrenAboveTheTablesRoomEndAndAreMarked) {
    List({0x1a2b});
    Node(0x1a2b, kTypeRouter, {0x2b3c});
    // 1a2b already sits above 2b3c, so this entry must not place it a second time; only 3c4d is
    // added.
    Node(0x2b3c, kTypeRouter, {0x1a2b, 0x3c4d});  // lists its own parent
    Node(0x3c4d, kTypeRouter, {0x2b3c});          // and its own parent again
    Type(0x5e6f, kTypeRouter);
    Info(0x5e6f, {}, 7);  // more children than the table stores: none of them kept
    EXPECT_EQ(Tree(), "1a2b[2b3c[3c4d]],~5e6f");
    EXPECT_TRUE(model.indexOfNode(model.findShort(Addr(0x5e6f)))
                    .data(HierarchyModel::ChildOverflowRole)
                    .toBool());
    // 3c4d reported one child, its own parent, which gets no row below it. A child left out
    // because of a loop does not count as overflow.
    EXPECT_FALSE(model.indexOfNode(model.findShort(Addr(0x3c4d)))
                     .data(HierarchyModel::ChildOverflowRole)
                     .toBool());
}

TEST_F(HierarchyModelTest, StoredNamesAndSettingsFollowTheStoreAndClearEmpties) {
    QString stored = "Pump";
    model.setStoredLookup([&](const QString& ieee) -> std::optional<HierarchyModel::Stored> {
        if (ieee != IeeeTextOf(0x1a2b))
            return std::nullopt;
        return HierarchyModel::Stored{stored, "57600 baud, flow control on, 8,E,1"};
    });
    List({0x1a2b, 0x2b3c});
    Node(0x1a2b, kTypeRouter);
    Node(0x2b3c, kTypeRouter);
    EXPECT_EQ(Column(0x1a2b, HierarchyModel::kName), "Pump");
    EXPECT_EQ(Column(0x1a2b, 0, HierarchyModel::SettingsRole),
              "57600 baud, flow control on, 8,E,1");
    EXPECT_EQ(Column(0x2b3c, HierarchyModel::kName), "");

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    stored = "Pump South";
    model.storedChanged(IeeeOf(0x1a2b));
    EXPECT_EQ(Column(0x1a2b, HierarchyModel::kName), "Pump South");
    EXPECT_EQ(changed.count(), 1);

    model.clear();
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
    EXPECT_EQ(model.nodeCount(), 0);
}

// Assistive tools read an outline's items as cells, with no level or parent: the first column
// names the node and says where it hangs, kept up to date with the tree and the stored names.
TEST_F(HierarchyModelTest, TheFirstColumnTellsAssistiveToolsWhereEachNodeHangs) {
    QString stored = "Pump house";
    model.setStoredLookup([&](const QString& ieee) -> std::optional<HierarchyModel::Stored> {
        if (ieee != IeeeTextOf(0x1a2b))
            return std::nullopt;
        return HierarchyModel::Stored{stored, {}};
    });
    List({0x1a2b, 0x2b3c});
    Node(0x1a2b, kTypeRouter, {0x3c4d});
    Node(0x3c4d, kTypeEndDevice);
    Node(0x2b3c, kTypeRouter);
    model.announce(Addr(0x0011), IeeeOf(0x0011), kTypeEndDevice);  // no one lists it
    ASSERT_EQ(Tree(), "1a2b[3c4d],2b3c,~0011");

    const QModelIndex adapter = model.index(0, 0);
    EXPECT_EQ(adapter.data(Qt::AccessibleTextRole).toString(), "Adapter");
    EXPECT_EQ(adapter.data(Qt::AccessibleDescriptionRole).toString(),
              "coordinator, 3 nodes under it");
    const struct {
        std::uint16_t node;
        const char* name;
        const char* description;
    } cases[] = {
        {0x1a2b, "1a2b Pump house", "router, under the adapter, 1 node under it"},
        {0x3c4d, "3c4d", "end device, under 1a2b Pump house"},
        {0x2b3c, "2b3c", "router, under the adapter"},
        {0x0011, "0011", "end device, parent unknown, under the adapter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Column(c.node, 0, Qt::AccessibleTextRole), c.name);
        EXPECT_EQ(Column(c.node, 0, Qt::AccessibleDescriptionRole), c.description);
        EXPECT_EQ(Column(c.node, HierarchyModel::kType, Qt::AccessibleDescriptionRole), "");
    }

    stored = "Pump south";
    model.storedChanged(IeeeOf(0x1a2b));
    EXPECT_EQ(Column(0x3c4d, 0, Qt::AccessibleDescriptionRole),
              "end device, under 1a2b Pump south");
}

}  // namespace
}  // namespace pellicor
