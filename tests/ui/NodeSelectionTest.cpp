// The node selection over a hierarchy and the two lists' rows: what each way of setting it selects
// (the node, its addresses and the chosen row, for a node in both lists, in neither, without an
// IEEE address, the adapter), that every choice is told with who made it, that the row is held
// through rows added above it, and that a node that goes away is no longer selected.

#include "ui/NodeSelection.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>
#include <vector>

#include "link/Frame.h"
#include "network/HierarchyModel.h"
#include "network/NodeListModel.h"
#include "network/NodeTable.h"
#include "support/QtTestApp.h"

namespace pellicor {
namespace {

// The high byte comes first, so 0x796f becomes {0x79, 0x6f}, the order in which the same address
// stands in the payloads Build() makes.
ShortAddress Addr(std::uint16_t a) {
    return {static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)};
}
// An IEEE address as received (least significant byte first) whose text ends in the address.
IeeeAddress IeeeOf(std::uint16_t a) {
    // For 0x1a2b this gives 2b 1a 00 00 01 4b 12 00. Only the first two bytes vary, so two
    // different short addresses never share an IEEE address here.
    return {
        static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8), 0, 0, 1, 0x4b, 0x12, 0};
}
QString IeeeTextOf(std::uint16_t a) {
    return QString::fromStdString(IeeeAddressText(IeeeOf(a)));
}
QString ShortTextOf(std::uint16_t a) {
    return QString::fromStdString(ShortAddressText(Addr(a)));
}

// Puts the direction, the command and the payload's length ahead of the payload and adds nothing
// after it. The length has one byte, so a payload may have at most 255 bytes; Build() passes five
// and three.
Frame Reply(std::uint8_t command, std::vector<std::uint8_t> payload) {
    Frame frame;
    frame.bytes = {kDirectionFromAdapter, command, static_cast<std::uint8_t>(payload.size())};
    frame.bytes.insert(frame.bytes.end(), payload.begin(), payload.end());
    return frame;
}

// Who chose, as the views pass themselves.
QObject routerList;
// Plain objects are enough, as only their addresses count: each is handed in with a choice and
// compared with the pointer that the signal carries.
QObject endDeviceList;
QObject map;

// Keeps a selection together with the hierarchy and the two list models it was built on. A test
// changes one of these models directly and then looks at what became of the selection.
class NodeSelectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::QtTestApp();
        Build();
    }

    // Everything as SetUp made it, again.
    void SetUpFresh() {
        // The models are emptied in place, because the selection was built on these very objects.
        // The table and the address list are reset by assigning new ones.
        hierarchy.clear();
        routers.clear();
        endDevices.clear();
        table = NodeTable();
        addresses = AddressList();
        Build();
    }

    // Expects empty models. The nodes come in by two ways: 796f and 4444 through the table and the
    // address list, which must both be filled before hierarchy.update() reads them, the others by
    // announce().
    void Build() {
        // 796f and 4444 as a discovery found them, their IEEE addresses not (yet) known.
        StoreAddressList(addresses,
                         PayloadReader(Reply(CMD_ADDRESS_LIST, {2, 0x79, 0x6f, 0x44, 0x44}).bytes));
        // 796f goes in first and 4444 second. ANodeThatGoesAwayIsNoLongerSelected depends on that
        // order: with nodeCount cut to 1, 4444 drops out and 796f remains.
        for (const std::uint16_t s : {std::uint16_t{0x796f}, std::uint16_t{0x4444}}) {
            AppendNodeType(table, PayloadReader(Reply(CMD_NODE_TYPE,
                                                      {static_cast<std::uint8_t>(s >> 8),
                                                       static_cast<std::uint8_t>(s), kTypeRouter})
                                                    .bytes));
        }
        hierarchy.update(table, addresses);
        // The others announced. 2b3c has rows in both lists (it was a router), 5e6f a row in the
        // End Device list only (it was an end device), 0a0b none.
        hierarchy.announce(Addr(0x1a2b), IeeeOf(0x1a2b), kTypeRouter);
        hierarchy.announce(Addr(0x3c4d), IeeeOf(0x3c4d), kTypeEndDevice);
        hierarchy.announce(Addr(0x2b3c), IeeeOf(0x2b3c), kTypeEndDevice);
        hierarchy.announce(Addr(0x5e6f), IeeeOf(0x5e6f), kTypeRouter);
        hierarchy.announce(Addr(0x0a0b), IeeeOf(0x0a0b), kTypeEndDevice);

        // Each row goes in at the top, so the lists end up in reverse: 796f, 2b3c, 1a2b as rows 0
        // to 2 of the Router list, and 9999, 5e6f, 2b3c, 3c4d as rows 0 to 3 of the End Device
        // list.
        AddRow(routers, 0x1a2b, IeeeTextOf(0x1a2b));
        AddRow(routers, 0x2b3c, IeeeTextOf(0x2b3c));
        AddRow(routers, 0x796f, QStringLiteral("0000000000000000"));  // no reply 0x11 came
        AddRow(endDevices, 0x3c4d, IeeeTextOf(0x3c4d));
        AddRow(endDevices, 0x2b3c, IeeeTextOf(0x2b3c));
        AddRow(endDevices, 0x5e6f, IeeeTextOf(0x5e6f));
        AddRow(endDevices, 0x9999, IeeeTextOf(0x9999));  // a node the hierarchy does not hold
    }

    // The cells are written to row 0, where the new row has just gone in; the rows already there
    // have moved down by one.
    static void AddRow(NodeListModel& rows, std::uint16_t s, const QString& ieeeText) {
        rows.insertTopRow(QStringLiteral("Node"));
        rows.setCell(0, column::kShortAddress, ShortTextOf(s));
        rows.setCell(0, column::kMacAddress, ieeeText);
    }
    // The hierarchy's number for the node at the time of the call. The case tables call this
    // inside their lambdas, so the number is looked up when a case runs and not when the table is
    // built.
    int Node(std::uint16_t s) const { return hierarchy.findShort(Addr(s)); }
    // Looks the row up by its short address, so the expected numbers stay right when rows are
    // added above.
    int Row(const NodeListModel& rows, std::uint16_t s) const {
        return rows.findShortAddress(Addr(s));
    }
    // The selected IEEE address as text; empty when none.
    QString SelectedIeeeText() const {
        const auto ieee = selection.ieee();
        return ieee ? QString::fromStdString(IeeeAddressText(*ieee)) : QString();
    }

    NodeTable table;
    AddressList addresses;
    HierarchyModel hierarchy;
    NodeListModel routers;
    NodeListModel endDevices;
    // Declared last, so that the models exist before the selection is built on them and are still
    // there when it is destroyed.
    NodeSelection selection{hierarchy, routers, endDevices};
};

TEST_F(NodeSelectionTest, EachWayOfSettingItSelectsTheNodeItsAddressesAndItsRow) {
    struct Case {
        const char* what;
        std::function<void()> set;
        const QObject* by;
        int node;  // a short address, or -1 (the adapter), -2 (none)
        std::uint16_t shortAddress;
        QString ieeeText;
        std::optional<NodeList> list;  // the chosen row's list, none: no row
        std::uint16_t rowOf = 0;       // the node whose row it is in that list
    };
    const std::vector<Case> cases = {
        {"a row of the Router list",
         [&] { selection.selectRow(NodeList::Routers, Row(routers, 0x1a2b), &routerList); },
         &routerList, 0x1a2b, 0x1a2b, IeeeTextOf(0x1a2b), NodeList::Routers, 0x1a2b},
        {"a node's row in the End Device list that it has in both",
         [&] {
             // 2b3c is row 2 here but row 1 in the Router list. The row chosen has to be the one
             // reported, whichever list the node's type would suggest.
             selection.selectRow(NodeList::EndDevices, Row(endDevices, 0x2b3c), &endDeviceList);
         },
         &endDeviceList, 0x2b3c, 0x2b3c, IeeeTextOf(0x2b3c), NodeList::EndDevices, 0x2b3c},
        {"the same node's row in the Router list",
         [&] { selection.selectRow(NodeList::Routers, Row(routers, 0x2b3c), &routerList); },
         &routerList, 0x2b3c, 0x2b3c, IeeeTextOf(0x2b3c), NodeList::Routers, 0x2b3c},
        {"a row whose node the hierarchy does not hold",
         [&] {
             selection.selectRow(NodeList::EndDevices, Row(endDevices, 0x9999), &endDeviceList);
         },
         &endDeviceList, -2, 0x9999, IeeeTextOf(0x9999), NodeList::EndDevices, 0x9999},
        {"a row of a node known by its short address",
         [&] { selection.selectRow(NodeList::Routers, Row(routers, 0x796f), &routerList); },
         &routerList, 0x796f, 0x796f, "0000000000000000", NodeList::Routers, 0x796f},
        {"a row beyond the list", [&] { selection.selectRow(NodeList::Routers, 3, &routerList); },
         &routerList, -2, 0, QString(), std::nullopt},
        {"an end device in the map, with rows in both lists: its type's list",
         [&] { selection.selectNode(Node(0x2b3c), &map); }, &map, 0x2b3c, 0x2b3c,
         IeeeTextOf(0x2b3c), NodeList::EndDevices, 0x2b3c},
        {"a router whose only row is in the End Device list",
         [&] { selection.selectNode(Node(0x5e6f), &map); }, &map, 0x5e6f, 0x5e6f,
         IeeeTextOf(0x5e6f), NodeList::EndDevices, 0x5e6f},
        {"a node without an IEEE address: its row by the short address",
         [&] { selection.selectNode(Node(0x796f), &map); }, &map, 0x796f, 0x796f, QString(),
         NodeList::Routers, 0x796f},
        {"a node in no list", [&] { selection.selectNode(Node(0x0a0b), &map); }, &map, 0x0a0b,
         0x0a0b, IeeeTextOf(0x0a0b), std::nullopt},
        {"the adapter", [&] { selection.selectNode(NodeSelection::kAdapter, &map); }, &map, -1, 0,
         QString(), std::nullopt},
        {"a number the hierarchy has not given", [&] { selection.selectNode(77, &map); }, &map, -2,
         0, QString(), std::nullopt},
        {"nothing", [&] { selection.clear(&map); }, &map, -2, 0, QString(), std::nullopt},
    };
    QSignalSpy changed(&selection, &NodeSelection::changed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // What is left of an earlier selection shows this way: a case that expects no row would
        // still find that of 1a2b.
        selection.selectNode(Node(0x1a2b), &map);  // something else before
        // Forgets the signal of the choice just made, so that the count below is that of the case
        // alone.
        changed.clear();
        c.set();
        // Stops here when the count is wrong, since the next line reads the first signal.
        ASSERT_EQ(changed.size(), 1);
        EXPECT_EQ(changed[0][0].value<const QObject*>(), c.by);
        // Short addresses become the hierarchy's numbers. No address is negative, so -1 and -2
        // can't be mistaken for one; they are compared as they are with what node() returns.
        const int node = c.node >= 0 ? Node(static_cast<std::uint16_t>(c.node)) : c.node;
        EXPECT_EQ(selection.node(), node);
        EXPECT_EQ(selection.isAdapter(), c.node == -1);
        // Having no node is not enough to be empty: the row of 9999 has no node in the hierarchy
        // but is still a chosen row. Row 3 of the Router list, one past its end, gives neither.
        EXPECT_EQ(selection.isEmpty(), c.node == -2 && !c.list);
        // The adapter and an empty selection both give 0x0000, so it is isAdapter() that tells
        // them apart.
        EXPECT_EQ(selection.shortAddress(), Addr(c.shortAddress));
        EXPECT_EQ(SelectedIeeeText(), c.ieeeText);
        const auto row = selection.row();
        ASSERT_EQ(row.has_value(), c.list.has_value());
        if (row) {
            EXPECT_EQ(row->list, *c.list);
            EXPECT_EQ(row->row, Row(*c.list == NodeList::Routers ? routers : endDevices, c.rowOf));
        }
    }
}

TEST_F(NodeSelectionTest, EveryChoiceIsToldAlsoOfTheSelectedNodeAndOpeningIsAsked) {
    QSignalSpy changed(&selection, &NodeSelection::changed);
    QSignalSpy open(&selection, &NodeSelection::openRequested);
    selection.selectNode(Node(0x3c4d), &map);
    selection.selectNode(Node(0x3c4d), &map);  // chosen again: a click again
    selection.selectRow(NodeList::EndDevices, Row(endDevices, 0x3c4d), &endDeviceList);
    // Three choices make three signals although the node is 3c4d throughout; a view that waits for
    // the signal hears of a repeated click too.
    ASSERT_EQ(changed.size(), 3);
    EXPECT_EQ(changed[1][0].value<const QObject*>(), &map);
    EXPECT_EQ(changed[2][0].value<const QObject*>(), &endDeviceList);
    selection.open(&map);
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0][0].value<const QObject*>(), &map);
    EXPECT_EQ(selection.row()->row, Row(endDevices, 0x3c4d));
}

TEST_F(NodeSelectionTest, TheRowIsHeldThroughRowsAddedAboveAndTheAddressesFollowTheNode) {
    selection.selectNode(Node(0x1a2b), &map);
    // A copy of the number before the insertions: 1a2b is row 2 of three, and the two new rows
    // move it to 4.
    const int was = selection.row()->row;
    AddRow(routers, 0x0123, IeeeTextOf(0x0123));
    AddRow(routers, 0x0124, IeeeTextOf(0x0124));
    EXPECT_EQ(selection.row()->row, was + 2);
    // Reads the cell as well, to see that the shifted number still leads to the same node.
    EXPECT_EQ(routers.cell(selection.row()->row, column::kShortAddress), "1a2b");
    // The node announces a new short address: still the same node, known by its IEEE address.
    const int node = selection.node();
    // The IEEE address is a known one, so the node keeps its number and only its short address
    // changes. Nothing here writes to the Router list, so 7777 can't have come from the row.
    hierarchy.announce(Addr(0x7777), IeeeOf(0x1a2b), kTypeRouter);
    EXPECT_EQ(selection.node(), node);
    EXPECT_EQ(selection.shortAddress(), Addr(0x7777));
    EXPECT_EQ(SelectedIeeeText(), IeeeTextOf(0x1a2b));
}

TEST_F(NodeSelectionTest, ANodeThatGoesAwayIsNoLongerSelected) {
    struct Case {
        const char* what;
        std::function<void()> select;
        std::function<void()> change;
        // False when the change takes away the selected node, or the hierarchy or list that the
        // selection stands on. A list that doesn't hold the chosen row may go: 2b3c chosen in the
        // Router list outlasts the End Device list.
        bool stays;
    };
    const std::vector<Case> cases = {
        {"a cancelled discovery drops the node", [&] { selection.selectNode(Node(0x4444), &map); },
         [&] {
             table.nodeCount = 1;
             hierarchy.update(table, addresses);
         },
         false},
        {"another node is dropped", [&] { selection.selectNode(Node(0x796f), &map); },
         [&] {
             // The same cut as in the case before, but the selected node is the first in the table
             // and stays.
             table.nodeCount = 1;
             hierarchy.update(table, addresses);
         },
         true},
        {"the hierarchy is emptied, the row stays",
         [&] { selection.selectRow(NodeList::Routers, Row(routers, 0x1a2b), &routerList); },
         [&] { hierarchy.clear(); }, false},
        {"the hierarchy is emptied under the adapter",
         [&] { selection.selectNode(NodeSelection::kAdapter, &map); }, [&] { hierarchy.clear(); },
         false},
        {"the list of its row is emptied", [&] { selection.selectNode(Node(0x3c4d), &map); },
         [&] { endDevices.clear(); }, false},
        {"the other list is emptied",
         [&] { selection.selectRow(NodeList::Routers, Row(routers, 0x2b3c), &routerList); },
         [&] { endDevices.clear(); }, true},
        {"a list is emptied under a node without a row",
         [&] { selection.selectNode(Node(0x0a0b), &map); }, [&] { routers.clear(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before may have cut the table or emptied a model, so each one starts from the
        // full set.
        SetUpFresh();
        c.select();
        // Made after the selection is set, so it counts only what the change itself brings about.
        QSignalSpy changed(&selection, &NodeSelection::changed);
        const int node = selection.node();
        c.change();
        if (c.stays) {
            EXPECT_EQ(changed.size(), 0);
            EXPECT_FALSE(selection.isEmpty());
            EXPECT_EQ(selection.node(), node);
        } else {
            ASSERT_EQ(changed.size(), 1);
            // No view made this change, so the signal names nobody.
            EXPECT_EQ(changed[0][0].value<const QObject*>(), nullptr);
            EXPECT_TRUE(selection.isEmpty());
            EXPECT_EQ(selection.node(), NodeSelection::kNone);
            EXPECT_FALSE(selection.row().has_value());
        }
    }
}

}  // namespace
}  // namespace pellicor
