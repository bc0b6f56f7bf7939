// One node selection across the main window's lists and the map, on the sample network over the
// simulated adapter: a table of where the user chooses and who follows (the outline and the
// drawing show every choice; the lists choose the node's row, as a click on it, when the map
// chose; a list's own choice leaves the other list alone), the same node in both lists, and a map
// opened after a row was chosen.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QGraphicsView>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <functional>

#include "app/ListRows.h"
#include "app/MainWindow.h"
#include "app/MapDrawing.h"
#include "app/NetworkMapWindow.h"
#include "network/HierarchyModel.h"
#include "sim/NetworkFile.h"
#include "support/ClickRow.h"
#include "support/FakeLinkWindowTest.h"

namespace pellicor::testing {
namespace {

class NodeSelectionWindowTest : public test::FakeLinkWindowTest {
  protected:
    void SetUp() override {
        FakeLinkWindowTest::SetUp();
        model.network() = SampleNetwork();
        ports.addPort("COM1", &model);
        MakeWindow();
        dlg->item<QComboBox>(idc::kComPort)->setCurrentIndex(0);
    }

    void OpenPort() {
        dlg->OnOpenPort();
        ASSERT_TRUE(ports.advanceUntil([&] { return !dlg->jobRunning(); }, 3600000));
        ASSERT_TRUE(dlg->portOpen());
        QCoreApplication::processEvents();
    }
    NetworkMapWindow* Map() {
        dlg->ShowView(idc::kMap);
        return qobject_cast<NetworkMapWindow*>(dlg->view(idc::kMap));
    }

    int NodeAt(std::uint16_t shortAddress) const {
        return dlg->session().hierarchy().findShort({static_cast<std::uint8_t>(shortAddress >> 8),
                                                     static_cast<std::uint8_t>(shortAddress)});
    }
    static int RowOf(QTreeView* list, const char* shortText) {
        return RowsOf(list)->findShortAddress(ShortAddressFromText(shortText));
    }
    // The short address of the list's current row; empty when it has none.
    static QString Current(QTreeView* list) {
        return CellText(list, SelectionMark(list), column::kShortAddress);
    }
    void ClickBox(NetworkMapWindow* map, int node) {
        const MapDrawing::Box* box = map->drawing().boxOf(node);
        ASSERT_NE(box, nullptr);
        auto* view = static_cast<QGraphicsView*>(map->drawingView());
        view->ensureVisible(box->rect);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->mapFromScene(box->rect.center()));
    }
};

TEST_F(NodeSelectionWindowTest, WhereTheUserChoosesAndWhoFollows) {
    OpenPort();
    NetworkMapWindow* map = Map();
    ASSERT_NE(map, nullptr);
    QTreeView* routers = dlg->routerList();
    QTreeView* endDevices = dlg->endDeviceList();
    struct Case {
        const char* what;
        std::function<void()> choose;
        NodeList destinationBefore;
        int node;  // a short address, or -1: the adapter
        const char* routerRow;
        const char* endDeviceRow;
        NodeList destination;
    };
    constexpr NodeList R = NodeList::Routers;
    constexpr NodeList E = NodeList::EndDevices;
    const std::vector<Case> cases = {
        {"a click on a row of the Router list",
         [&] { test::ClickRow(routers, RowOf(routers, "2b3c")); }, E, 0x2b3c, "2b3c", "3c4d", R},
        {"a click on a row of the End Device list",
         [&] { test::ClickRow(endDevices, RowOf(endDevices, "796f")); }, R, 0x796f, "1a2b", "796f",
         E},
        {"the arrow keys in the End Device list: no click, the destination stays",
         [&] {
             endDevices->setFocus();
             QTest::keyClick(endDevices,
                             RowOf(endDevices, "3c4d") == 0 ? Qt::Key_Down : Qt::Key_Up);
         },
         R, 0x5e6f, "1a2b", "5e6f", R},
        {"a click on an end device's box", [&] { ClickBox(map, NodeAt(0x796f)); }, R, 0x796f,
         "1a2b", "796f", E},
        {"a click on a router's box", [&] { ClickBox(map, NodeAt(0x2b3c)); }, E, 0x2b3c, "2b3c",
         "3c4d", R},
        {"the outline's current node",
         [&] {
             map->outline()->setCurrentIndex(
                 dlg->session().hierarchy().indexOfNode(NodeAt(0x5e6f)));
         },
         R, 0x5e6f, "1a2b", "5e6f", E},
        {"the adapter's box: no row to choose", [&] { ClickBox(map, -1); }, E, -1, "1a2b", "3c4d",
         E},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Before each: 1a2b and 3c4d the lists' rows, the destination as the case says.
        SelectRow(routers, RowOf(routers, "1a2b"));
        SelectRow(endDevices, RowOf(endDevices, "3c4d"));
        const bool toRouters = c.destinationBefore == NodeList::Routers;
        test::ClickRow(toRouters ? routers : endDevices,
                       RowOf(toRouters ? routers : endDevices, toRouters ? "1a2b" : "3c4d"));
        ASSERT_EQ(dlg->nodeLists().destination(), c.destinationBefore);

        c.choose();
        const int node = c.node < 0 ? -1 : NodeAt(static_cast<std::uint16_t>(c.node));
        EXPECT_EQ(map->selectedNode(), node);
        EXPECT_EQ(HierarchyModel::nodeOf(map->outline()->currentIndex()), node);
        EXPECT_EQ(dlg->nodeSelection().node(), node);
        EXPECT_EQ(Current(routers), c.routerRow);
        EXPECT_EQ(Current(endDevices), c.endDeviceRow);
        EXPECT_EQ(dlg->nodeLists().destination(), c.destination);
    }

    // Close Port: nothing is selected any more, anywhere.
    dlg->item<QPushButton>(idc::kOpenPort)->click();
    EXPECT_TRUE(dlg->nodeSelection().isEmpty());
    EXPECT_EQ(map->selectedNode(), MapDrawing::kNoNode);
}

TEST_F(NodeSelectionWindowTest, ANodeInBothListsKeepsTheOtherListsRowUntilTheMapChoosesIt) {
    OpenPort();
    NetworkMapWindow* map = Map();
    ASSERT_NE(map, nullptr);
    // The router 2b3c announces itself as an end device: a row in each list now.
    model.queueAnnounce(clock.nowMs() + 10, {0x2b, 0x3c}, {0x02, 0, 0, 1, 0, 0x4b, 0x12, 0},
                        kTypeEndDevice);
    ports.advance(100);
    QCoreApplication::processEvents();
    ASSERT_GE(RowOf(dlg->endDeviceList(), "2b3c"), 0);
    SelectRow(dlg->endDeviceList(), RowOf(dlg->endDeviceList(), "796f"));

    test::ClickRow(dlg->routerList(), RowOf(dlg->routerList(), "2b3c"));
    EXPECT_EQ(map->selectedNode(), NodeAt(0x2b3c));
    EXPECT_EQ(Current(dlg->endDeviceList()), "796f");  // a list's choice: the other list stays
    EXPECT_EQ(dlg->nodeLists().destination(), NodeList::Routers);

    ClickBox(map, NodeAt(0x2b3c));  // the map's choice: the row in the list of its type
    EXPECT_EQ(Current(dlg->endDeviceList()), "2b3c");
    EXPECT_EQ(Current(dlg->routerList()), "2b3c");
    EXPECT_EQ(dlg->nodeLists().destination(), NodeList::EndDevices);
}

TEST_F(NodeSelectionWindowTest, AMapOpenedAfterARowWasChosenShowsItsNode) {
    OpenPort();
    ASSERT_EQ(dlg->view(idc::kMap), nullptr);
    test::ClickRow(dlg->endDeviceList(), RowOf(dlg->endDeviceList(), "5e6f"));
    NetworkMapWindow* map = Map();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->selectedNode(), NodeAt(0x5e6f));
    EXPECT_EQ(HierarchyModel::nodeOf(map->outline()->currentIndex()), NodeAt(0x5e6f));
}

}  // namespace
}  // namespace pellicor::testing
