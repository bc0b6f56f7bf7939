// The node rows the session owns: the stored name and settings into a row of a list, the row of a
// hierarchy node and the node of a row by their addresses; and Open Port's line settings from the
// tables and the flow flag.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "link/Clock.h"
#include "network/NodeRows.h"
#include "network/NodeTable.h"
#include "session/AdapterSession.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "support/CoreTestApp.h"

namespace pellicor {
namespace {

QStringList RowTexts(const NodeListModel& list, int row) {
    QStringList out;
    for (int c = 0; c < 5; ++c)
        out << list.cell(row, c);
    return out;
}

// The stored name and settings go into columns 0 to 2 of the row in the list; without stored
// settings the row stays as it was.
TEST(SessionRows, LoadNodeRowFillsTheRowOnlyWhenANameIsStored) {
    test::CoreTestApp();
    QTemporaryDir exeDir;
    ASSERT_TRUE(exeDir.isValid());
    {
        QFile ini(QDir(exeDir.path()).filePath("Manager.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(
            "[00A1B2C3D4E5F607]\r\n1 = Pump 1\r\n2=\r\n3=1\r\n4=2\r\n"
            "[0000000000000002]\r\n1=\r\n2=4800\r\n3=1\r\n");
    }
    NodeRows rows(FileLocations(exeDir.path()).settingsDir);
    const QStringList untouched{"Node 1", "9600", "0", "796f", "x"};
    for (NodeListModel* list : {&rows.routers(), &rows.endDevices()}) {
        list->insertTopRow(untouched[0]);
        for (int c = 1; c < 5; ++c)
            list->setCell(0, c, untouched[c]);
    }
    // 0000000000000001, 0000000000000002 and 00a1b2c3d4e5f607, least significant byte first.
    const IeeeAddress none{1, 0, 0, 0, 0, 0, 0, 0};
    const IeeeAddress nameless{2, 0, 0, 0, 0, 0, 0, 0};
    const IeeeAddress pump{0x07, 0xf6, 0xe5, 0xd4, 0xc3, 0xb2, 0xa1, 0x00};

    // No section, an empty name: nothing and the row as it was.
    EXPECT_FALSE(rows.loadNodeRow(rows.endDevices(), 0, none));
    EXPECT_FALSE(rows.loadNodeRow(rows.endDevices(), 0, nameless));
    EXPECT_EQ(RowTexts(rows.endDevices(), 0), untouched);

    // The baud text comes back as stored, even empty; only the row of the list given changes.
    EXPECT_TRUE(rows.loadNodeRow(rows.endDevices(), 0, pump));
    EXPECT_EQ(RowTexts(rows.endDevices(), 0), (QStringList{"Pump 1", "", "1", "796f", "x"}));
    EXPECT_EQ(RowTexts(rows.routers(), 0), untouched);
    EXPECT_TRUE(rows.loadNodeRow(rows.routers(), 0, pump));
    EXPECT_EQ(rows.routers().cell(0, 0), "Pump 1");
}

ShortAddress Addr(std::uint16_t a) {
    return {static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)};
}
IeeeAddress IeeeOf(std::uint16_t a) {
    return {
        static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8), 0, 0, 0, 0x4b, 0x12, 0};
}

// The row of every hierarchy node and the node of every row, for a table of nodes: in the list
// of their type, in the other list only, in both, known by short address only, in no list, and a
// row whose node the hierarchy does not hold. The lookups go by the rows' values: rows whose
// texts were edited to show another node's addresses (or nothing) are found as before.
TEST(SessionRows, TheRowOfANodeAndTheNodeOfARowAgreeForEveryRowAndNode) {
    test::CoreTestApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    HierarchyModel hierarchy;
    // 4444 as a discovery found it, its IEEE address not (yet) known; the others announced.
    NodeTable table;
    AddressList addresses;
    StoreAddressList(
        addresses, PayloadReader(Bytes{kDirectionFromAdapter, CMD_ADDRESS_LIST, 3, 1, 0x44, 0x44}));
    AppendNodeType(table, PayloadReader(Bytes{kDirectionFromAdapter, CMD_NODE_TYPE, 3, 0x44, 0x44,
                                              kTypeRouter}));
    hierarchy.update(table, addresses);
    struct Case {
        const char* what;
        std::uint16_t node;                 // its short address (and the seed of its IEEE address)
        std::uint8_t type;                  // as it announced itself; 0: not announced
        std::vector<NodeList> rowsIn;       // the lists that get a row of it, in this order
        std::optional<NodeList> rowOfNode;  // where rowOfNode finds it; none: no row
    };
    const std::vector<Case> cases{
        {"a router in the Router list",
         0x1a2b,
         kTypeRouter,
         {NodeList::Routers},
         NodeList::Routers},
        {"an end device in the End Device list",
         0x3c4d,
         kTypeEndDevice,
         {NodeList::EndDevices},
         NodeList::EndDevices},
        {"an end device with rows in both lists",
         0x2b3c,
         kTypeEndDevice,
         {NodeList::Routers, NodeList::EndDevices},
         NodeList::EndDevices},
        {"a router whose only row is in the End Device list",
         0x5e6f,
         kTypeRouter,
         {NodeList::EndDevices},
         NodeList::EndDevices},
        {"a node known by its short address", 0x4444, 0, {NodeList::Routers}, NodeList::Routers},
        {"a node in no list", 0x0a0b, kTypeEndDevice, {}, std::nullopt},
        {"a row of a node the hierarchy does not hold",
         0x9999,
         0,
         {NodeList::EndDevices},
         std::nullopt},
    };
    NodeRows rows(dir.path());
    for (const Case& c : cases) {
        if (c.type != 0)
            hierarchy.announce(Addr(c.node), IeeeOf(c.node), c.type);
        for (const NodeList list : c.rowsIn) {
            NodeListModel& in = rows.list(list);
            rows.addNodeRow(in, Addr(c.node), IeeeOf(c.node), c.type, {}, {});
            if (c.node == 0x4444)  // no reply 0x11 came: the row's MAC address is empty
                in.setCell(0, column::kMacAddress, QString());
        }
    }
    // Every row's texts then show another node's addresses, or nothing.
    for (const NodeList list : {NodeList::Routers, NodeList::EndDevices}) {
        NodeListModel& in = rows.list(list);
        for (int row = 0; row < in.rows(); ++row) {
            const bool blank = row % 2 == 1;
            in.setData(in.index(row, column::kShortAddress), blank ? "" : "1a2b");
            in.setData(in.index(row, column::kMacAddress), blank ? "" : "00124b0000001a2b");
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int node = hierarchy.findShort(Addr(c.node));
        ASSERT_EQ(node >= 0, c.node != 0x9999);
        const auto row = rows.rowOfNode(hierarchy, node);
        ASSERT_EQ(row.has_value(), c.rowOfNode.has_value());
        if (row) {
            EXPECT_EQ(row->list, *c.rowOfNode);
            EXPECT_EQ(rows.shortAddressOf(*row), Addr(c.node));
            EXPECT_EQ(rows.nodeOfRow(hierarchy, *row), node);
        }
        // Each of its rows leads to it.
        for (const NodeList list : c.rowsIn) {
            const int r = rows.list(list).findShortAddress(Addr(c.node));
            ASSERT_GE(r, 0);
            EXPECT_EQ(rows.nodeOfRow(hierarchy, {list, r}), node < 0 ? -1 : node);
        }
    }
    EXPECT_EQ(rows.nodeOfRow(hierarchy, {NodeList::Routers, rows.routers().rows()}), -1);
    EXPECT_FALSE(rows.rowOfNode(hierarchy, 77).has_value());
}

// Open Port configures the line from the baud-rate and data-mode indices; RTS follows the flow
// flag (a clear flag leaves it as it was).
TEST(SessionRows, OpenPortConfiguresTheLineFromTheTablesAndTheFlowFlag) {
    test::CoreTestApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    VirtualClock clock;
    AdapterModel model;
    FakePortProvider ports(clock);
    ports.addPort("COM1", &model);
    AdapterSession session(ports, clock, FileLocations(dir.path()));

    ASSERT_FALSE(session.openPort("COM1", 3, 2, false).has_value());
    FakeLink* link = ports.openDevice("COM1");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->line(), (LineState{38400, Parity::Even, StopBits::One}));
    EXPECT_FALSE(link->rtsOn()) << "a clear flag leaves RTS as it was";
    session.releasePort();

    ASSERT_FALSE(session.openPort("COM1", 5, 5, true).has_value());
    link = ports.openDevice("COM1");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->line(), (LineState{115200, Parity::Odd, StopBits::Two}));
    EXPECT_TRUE(link->rtsOn());
}

}  // namespace
}  // namespace pellicor
