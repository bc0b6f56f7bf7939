// The Router and End Device lists: columns, rows after discovery and after announcements, the
// stored settings from Manager.ini, and which list a click makes the destination.

#include "app/MainWindowFixture.h"

#include <QHeaderView>

#include "ui/DialogUnits.h"

namespace pellicor::testing {
namespace {

// Addresses are held as they travel in the frames, least significant byte first, while the MAC
// address column and the section names in Manager.ini read from the last byte to the first.
const IeeeAddress kIeeeA{0x07, 0xf6, 0xe5, 0xd4, 0xc3, 0xb2, 0xa1, 0x00};  // 00a1b2c3d4e5f607
const IeeeAddress kIeeeB{0x04, 0x03, 0x02, 0x01, 0x00, 0x4b, 0x12, 0x00};  // 00124b0001020304
const IeeeAddress kIeeeC{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};  // 8070605040302010
const IeeeAddress kIeeeD{0xff, 0xee, 0xdd, 0xcc, 0xbb, 0xaa, 0x99, 0x88};  // 8899aabbccddeeff

// Adds a shortcut that feeds the dispatcher the same frames a discovery would bring, so the node
// table is filled without a port being opened or a job running.
class NodeListsTest : public MainWindowTest {
  protected:
    // A node's entry as discovery's replies make it: its type (0x15), then its IEEE address
    // without children (0x11).
    void Discovered(ShortAddress address, std::uint8_t type, IeeeAddress ieee) {
        // The entry needs both frames; one call makes one entry, so the six calls of a run without
        // a close give a nodeCount of 6.
        Receive(CMD_NODE_TYPE, {address[0], address[1], type});
        std::vector<std::uint8_t> info{address[0], address[1]};
        info.insert(info.end(), ieee.begin(), ieee.end());
        info.push_back(0);
        Receive(CMD_NODE_INFO, info);
    }
};

TEST_F(MainWindowTest, BothListsHaveTheFiveColumnsSizedForTheirTexts) {
    const QStringList headers{"Device Name", "Baud rate", "Flow control", "Short address",
                              "MAC address"};
    const int widths[] = {74, 59, 70, 79, 110};  // pixels at a 6-pixel average character
    const int baseX = DialogUnits(dlg->font()).baseX();
    dlg->show();
    for (QTreeView* list : {dlg->routerList(), dlg->endDeviceList()}) {
        ASSERT_EQ(list->model()->columnCount(), 5);
        int total = 0;
        for (int c = 0; c < 5; ++c) {
            SCOPED_TRACE(c);
            EXPECT_EQ(list->model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
            // The expected width scales with the dialog font: at a baseX of 7 the first column
            // should be 74 * 7 / 6 = 86.3 pixels, and the tolerance of 1 absorbs the rounding to
            // whole pixels.
            EXPECT_NEAR(list->columnWidth(c), widths[c] * baseX / 6.0, 1.0);
            EXPECT_GE(list->columnWidth(c), list->fontMetrics().horizontalAdvance(headers[c]));
            total += list->columnWidth(c);
        }
        // The header is shorter than the contents here, so the column is measured against a full
        // address of 16 digits.
        EXPECT_GT(list->columnWidth(column::kMacAddress),
                  list->fontMetrics().horizontalAdvance("8899aabbccddeeff"));
        EXPECT_LE(total, list->viewport()->width());  // no sideways scrolling
        EXPECT_EQ(RowCount(list), 0);
        EXPECT_FALSE(list->rootIsDecorated());
    }
}

TEST_F(NodeListsTest, NodesReadyListsRoutersAndEndDevicesInTableOrderWithStoredSettings) {
    // kIeeeA has stored settings; kIeeeD has a section whose name is empty, which counts as none.
    WriteManagerIni(
        "[00a1b2c3d4e5f607]\r\n1=Pump 1\r\n2=19200\r\n3=1\r\n4=2\r\n"
        "[8899aabbccddeeff]\r\n1=\r\n2=4800\r\n3=1\r\n");
    // Entry 6 lies beyond the count: left from a run that Close Port ended.
    for (int run = 0; run < 2; ++run) {
        // Both runs fill entries 0 to 5 alike, with routers at 0, 2 and 5 and an end device at 1.
        // The cleared entry at 3 and the coordinator at 4 must give no row in either list.
        Discovered({0x11, 0x11}, kTypeRouter, kIeeeC);
        Discovered({0x79, 0x6f}, kTypeEndDevice, kIeeeB);
        Discovered({0x00, 0x0a}, kTypeRouter, kIeeeA);
        Discovered({0x22, 0x22}, kTypeCleared, kIeeeD);
        Discovered({0x33, 0x33}, kTypeCoordinator, kIeeeD);
        Discovered({0x44, 0x44}, kTypeRouter, kIeeeD);
        if (run == 0) {
            Discovered({0x55, 0x55}, 7, kIeeeD);
            // Closing starts the count again but leaves the entries in place, so the second run
            // overwrites 0 to 5 and the type 7 entry survives at index 6.
            dlg->session().closePort();
        }
    }
    // Preconditions of the test: without a leftover entry just past the count, the rows below
    // would say nothing about where the walk through the table stops.
    ASSERT_EQ(dlg->session().nodeTable().nodeCount, 6);
    ASSERT_EQ(dlg->session().nodeTable().entries[6].deviceType, 7);

    dlg->session().addDiscoveredRows();

    // Each row goes in at the top, so table order reads from the bottom up. The default name takes
    // the list's row count plus one, and rows with a stored name count too: entry 5 becomes Node 3
    // because Node 1 and Pump 1 are already there. Its section has an empty name, so the stored
    // 4800 and 1 are ignored as well and the defaults 9600 and 0 stay.
    EXPECT_EQ(Rows(dlg->routerList()), (QStringList{"Node 3|9600|0|4444|8899aabbccddeeff",
                                                    "Pump 1|19200|1|000a|00a1b2c3d4e5f607",
                                                    "Node 1|9600|0|1111|8070605040302010"}));
    EXPECT_EQ(Rows(dlg->endDeviceList()), (QStringList{"Node 1|9600|0|796f|00124b0001020304"}));
}

TEST_F(NodeListsTest, NodesReadyAddsToRowsAlreadyListed) {
    Discovered({0x00, 0x01}, kTypeEndDevice, kIeeeB);
    dlg->session().addDiscoveredRows();
    // Unlike an announcement, this does not search for the address: the same table entry gets a
    // second row, numbered Node 2.
    dlg->session().addDiscoveredRows();
    EXPECT_EQ(Rows(dlg->endDeviceList()), (QStringList{"Node 2|9600|0|0001|00124b0001020304",
                                                       "Node 1|9600|0|0001|00124b0001020304"}));
}

TEST_F(MainWindowTest, AnnouncedNodeGoesOnTopOfTheListOfItsType) {
    struct Case {
        std::uint8_t type;
        bool endDevice;
    };
    for (const Case c :
         {Case{2, true}, Case{1, false}, Case{0, false}, Case{3, false}, Case{0xff, false}}) {
        SCOPED_TRACE(c.type);
        // Needed between cases: rows left by type 2 would fail the check that the other list is
        // empty, and from type 0 on the announcements would only update the router rows of the
        // case before.
        RowsOf(dlg->routerList())->clear();
        RowsOf(dlg->endDeviceList())->clear();
        QTreeView* target = c.endDevice ? dlg->endDeviceList() : dlg->routerList();
        QTreeView* other = c.endDevice ? dlg->routerList() : dlg->endDeviceList();

        Announce({0x12, 0x34}, kIeeeC, c.type);
        Announce({0x79, 0x6f}, kIeeeB, c.type);

        EXPECT_EQ(Rows(target), (QStringList{"Node 2|9600|0|796f|00124b0001020304",
                                             "Node 1|9600|0|1234|8070605040302010"}));
        EXPECT_EQ(RowCount(other), 0);
    }
    EXPECT_EQ(dlg->session().nodeTable().nodeCount, 0);  // announcements change only the lists
}

TEST_F(MainWindowTest, AnnouncedNodeWithStoredSettingsShowsThem) {
    // Written when the window already exists, and still found, since the settings are looked up
    // when the announcement arrives. The lines end in a bare newline here, which is read as well
    // as the CRLF used above.
    WriteManagerIni("[00124b0001020304]\n1=Valve\n2=115200\n3=1\n");
    Announce({0x79, 0x6f}, kIeeeB, kTypeEndDevice);
    EXPECT_EQ(Rows(dlg->endDeviceList()), (QStringList{"Valve|115200|1|796f|00124b0001020304"}));
}

TEST_F(MainWindowTest, ReannouncedNodeUpdatesItsRowAndReloadsItsSettings) {
    Announce({0x12, 0x34}, kIeeeB, kTypeEndDevice);
    Announce({0x56, 0x78}, kIeeeC, kTypeEndDevice);
    WriteManagerIni("[00124b0001020304]\n1=Valve\n2=38400\n3=0\n");

    // The row is found by its IEEE address and keeps its place at the bottom. Its short address
    // goes from 1234 to abcd, and the settings stored since the first announcement replace Node 1,
    // 9600 and 0.
    Announce({0xab, 0xcd}, kIeeeB, kTypeEndDevice);

    EXPECT_EQ(Rows(dlg->endDeviceList()), (QStringList{"Node 2|9600|0|5678|8070605040302010",
                                                       "Valve|38400|0|abcd|00124b0001020304"}));
}

TEST_F(MainWindowTest, NodesWhoseAddressesEndInTheSameByteKeepTheirOwnRows) {
    const IeeeAddress first{0x04, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01};
    const IeeeAddress second{0x04, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02};
    // Shares its low seven bytes with the first address, so a match on anything less than all
    // eight bytes could take the wrong row.
    const IeeeAddress third{0x04, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x02};  // differs in the top
    Announce({0x00, 0x01}, first, kTypeRouter);
    Announce({0x00, 0x02}, second, kTypeRouter);
    Announce({0x00, 0x03}, third, kTypeRouter);
    // The first node moves; only its own row (not the topmost with the same last byte) changes.
    Announce({0x00, 0x11}, first, kTypeRouter);

    EXPECT_EQ(Rows(dlg->routerList()), (QStringList{"Node 3|9600|0|0003|0201010101010104",
                                                    "Node 2|9600|0|0002|0202020202020204",
                                                    "Node 1|9600|0|0011|0101010101010104"}));
}

TEST_F(MainWindowTest, AnnouncementDoesNotLookInTheOtherList) {
    Announce({0x00, 0x01}, kIeeeB, kTypeRouter);
    // Only the list of the announced type is searched, so the router row stays with its old short
    // address 0001 and the new row is numbered from the End Device list's own count.
    Announce({0x00, 0x02}, kIeeeB, kTypeEndDevice);  // the node has become an end device
    EXPECT_EQ(Rows(dlg->routerList()), (QStringList{"Node 1|9600|0|0001|00124b0001020304"}));
    EXPECT_EQ(Rows(dlg->endDeviceList()), (QStringList{"Node 1|9600|0|0002|00124b0001020304"}));
}

TEST_F(MainWindowTest, ShortAnnouncementReadsMissingBytesAsZero) {
    // Four bytes of the eleven in a full announcement: the short address and the two lowest
    // address bytes. The missing type also reads as 0, which puts the row in the Router list.
    Receive(CMD_NODE_ANNOUNCE, {0x79, 0x6f, 0x04, 0x03});
    EXPECT_EQ(Rows(dlg->routerList()), (QStringList{"Node 1|9600|0|796f|0000000000000304"}));
}

TEST_F(MainWindowTest, ListClicksChooseTheDestinationOnlyWhileAPortIsOpen) {
    dlg->nodeLists().OnRouterListClick();
    dlg->nodeLists().OnEndDeviceListClick();
    EXPECT_EQ(dlg->nodeLists().destination(), std::nullopt);

    // openPort returns an error or nothing, so having no value means the port is open.
    ASSERT_FALSE(dlg->session().openPort("COM1", 1, 0, false).has_value());
    dlg->nodeLists().OnRouterListClick();
    EXPECT_EQ(dlg->nodeLists().destination(), NodeList::Routers);
    dlg->nodeLists().OnEndDeviceListClick();
    EXPECT_EQ(dlg->nodeLists().destination(), NodeList::EndDevices);

    dlg->session().releasePort();
    // The router list is clicked on purpose: the destination was End Devices, so a click that
    // still counted after the release would show as a change.
    dlg->nodeLists().OnRouterListClick();
    EXPECT_EQ(dlg->nodeLists().destination(),
              NodeList::EndDevices);  // closing the port does not reset it
}

}  // namespace
}  // namespace pellicor::testing
