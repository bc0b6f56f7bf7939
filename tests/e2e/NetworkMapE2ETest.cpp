// The network map end to end: the real serial port on the pseudo-terminal of pellicor-adapter-sim
// with its sample network, the real clock. Ctrl+M opens the map; after Open Port its outline holds
// the sample network's hierarchy, an announcement adds its node, a double click on a node opens
// the device editor on that node.
//
// A site of nine routers with four end devices each (sim/networks/nine-routers.net), discovered
// with the map open before Open Port: the map shows the adapter when the nodes are in, each
// router's end devices in a column under it. With PELLICOR_SCREENSHOT_DIR set, that map is saved
// there as network-map.png.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "app/DeviceEditor.h"
#include "app/MainWindow.h"
#include "app/MapDrawing.h"
#include "app/NetworkMapWindow.h"
#include "link/Clock.h"
#include "link/QSerialDevice.h"
#include "network/HierarchyModel.h"
#include "support/QtTestApp.h"
#include "support/RecordingPrompts.h"
#include "support/SimProcess.h"

namespace pellicor::test {
namespace {

// The outline below a node: short addresses, children in brackets, a tilde for an unknown parent.
QString Outline(const QAbstractItemModel& model, const QModelIndex& parent) {
    QStringList parts;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex node = model.index(row, 0, parent);
        QString part =
            node.data(HierarchyModel::ParentUnknownRole).toBool() ? QStringLiteral("~") : QString();
        part += node.data().toString();
        if (model.rowCount(node) > 0)
            part += QLatin1Char('[') + Outline(model, node) + QLatin1Char(']');
        parts << part;
    }
    return parts.join(QLatin1Char(','));
}

TEST(NetworkMapE2E, TheMapShowsTheSampleNetworkTakesAnAnnouncementAndOpensTheEditor) {
    QtTestApp();
    SimProcess sim(QStringLiteral(PELLICOR_SIM_PATH));
    ASSERT_TRUE(sim.start()) << sim.errorOutput().toStdString();

    QTemporaryDir exeDir;
    ASSERT_TRUE(exeDir.isValid());
    {
        QFile ini(exeDir.filePath(QStringLiteral("Manager.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(
            "[00124b0001000001]\n1=Pump house\n2=9600\n3=0\n4=0\n"
            "[00124b0001020304]\n1=Gate sensor\n2=9600\n3=0\n4=0\n");
    }
    QtPortProvider ports;
    RealClock clock;
    RecordingPrompts prompts;
    MainWindow dlg(Environment{&ports, &clock, &prompts, exeDir.path()});
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QTest::keyClick(&dlg, Qt::Key_M, Qt::ControlModifier);
    auto* map = qobject_cast<NetworkMapWindow*>(dlg.view(idc::kMap));
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->isVisible());
    const QAbstractItemModel& outline = *map->outline()->model();

    auto* portBox = dlg.item<QComboBox>(idc::kComPort);
    portBox->lineEdit()->setText(sim.devicePath());
    dlg.item<QPushButton>(idc::kOpenPort)->click();
    ASSERT_TRUE(WaitUntil([&] { return dlg.portOpen(); }, 20000)) << dlg.StatusText().toStdString();
    EXPECT_EQ(Outline(outline, {}), "Adapter[1a2b[3c4d,5e6f],2b3c,796f]");

    // A node that joins later announces itself: it hangs under the adapter, parent unknown.
    sim.command(QStringLiteral("announce 0a0b 00124b00010000ff 2"));
    ASSERT_TRUE(sim.lastCommandOk());
    ASSERT_TRUE(WaitUntil([&] { return outline.rowCount(outline.index(0, 0)) == 4; }));
    EXPECT_EQ(Outline(outline, {}), "Adapter[1a2b[3c4d,5e6f],2b3c,796f,~0a0b]");

    // A double click on the end device 796f in the drawing opens the editor on it.
    const int node = dlg.session().hierarchy().findShort({0x79, 0x6f});
    const MapDrawing::Box* box = map->drawing().boxOf(node);
    ASSERT_NE(box, nullptr);
    auto* view = static_cast<QGraphicsView*>(map->drawingView());
    view->ensureVisible(box->rect);
    QString shortAddress;
    QString name;
    bool opened = false;
    QTimer::singleShot(0, qApp, [&] {
        auto* editor = qobject_cast<DeviceEditor*>(QApplication::activeModalWidget());
        ASSERT_NE(editor, nullptr);
        opened = true;
        QMetaObject::invokeMethod(
            editor,
            [&, editor] {
                shortAddress = editor->item<QLineEdit>(idd_devinfo::kShortAddress)->text();
                name = editor->item<QLineEdit>(idd_devinfo::kDeviceName)->text();
                editor->item<QPushButton>(idd_devinfo::kCancel)->click();
            },
            Qt::QueuedConnection);
    });
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                       view->mapFromScene(box->rect.center()));
    EXPECT_TRUE(opened);
    EXPECT_EQ(shortAddress, "796f");
    EXPECT_EQ(name, "Gate sensor");
    EXPECT_EQ(dlg.nodeLists().destination(), NodeList::EndDevices);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();

    dlg.item<QPushButton>(idc::kOpenPort)->click();  // Close Port empties the map
    EXPECT_EQ(Outline(outline, {}), "Adapter");
    sim.stop();
}

TEST(NetworkMapE2E, FortyFiveNodesHangInColumnsUnderTheirRoutersAndTheMapShowsTheAdapter) {
    QtTestApp();
    SimProcess sim(QStringLiteral(PELLICOR_SIM_PATH));
    ASSERT_TRUE(sim.start({QStringLiteral("--network"),
                           QStringLiteral(PELLICOR_SOURCE_DIR "/sim/networks/nine-routers.net")}))
        << sim.errorOutput().toStdString();

    QTemporaryDir exeDir;
    ASSERT_TRUE(exeDir.isValid());
    {
        // Names for the routers and a few of the end devices, as a site would give them.
        QFile ini(exeDir.filePath(QStringLiteral("Manager.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        const char* const routers[] = {"Boiler room", "Pump house", "Greenhouse",
                                       "Barn",        "Workshop",   "Cold store",
                                       "Office",      "Gate",       "Well"};
        for (int r = 1; r <= 9; ++r) {
            ini.write("[00124b00020" + QByteArray::number(r) + "0000]\n1=" + routers[r - 1] +
                      "\n2=9600\n3=0\n4=0\n");
        }
        ini.write(
            "[00124b0002010001]\n1=Flow in\n2=9600\n3=0\n4=0\n"
            "[00124b0002010002]\n1=Flow out\n2=9600\n3=0\n4=0\n"
            "[00124b0002030003]\n1=Soil moisture\n2=9600\n3=0\n4=0\n");
    }
    QtPortProvider ports;
    RealClock clock;
    RecordingPrompts prompts;
    MainWindow dlg(Environment{&ports, &clock, &prompts, exeDir.path()});
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QTest::keyClick(&dlg, Qt::Key_M, Qt::ControlModifier);
    auto* map = qobject_cast<NetworkMapWindow*>(dlg.view(idc::kMap));
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->isVisible());

    dlg.item<QComboBox>(idc::kComPort)->lineEdit()->setText(sim.devicePath());
    dlg.item<QPushButton>(idc::kOpenPort)->click();
    ASSERT_TRUE(WaitUntil([&] { return dlg.portOpen(); }, 100000))
        << dlg.StatusText().toStdString();
    // The discovery's nodes are in once their rows are.
    ASSERT_TRUE(WaitUntil([&] {
        return dlg.routerList()->model()->rowCount() == 9 &&
               dlg.endDeviceList()->model()->rowCount() == 36;
    }));
    const HierarchyModel& hierarchy = dlg.session().hierarchy();
    ASSERT_EQ(hierarchy.nodeCount(), 45);

    // The map is wider than the view, which shows the adapter.
    auto* view = static_cast<QGraphicsView*>(map->drawingView());
    const MapDrawing& drawing = map->drawing();
    EXPECT_GT(drawing.bounds().width(), view->viewport()->width());
    EXPECT_TRUE(view->mapToScene(view->viewport()->rect())
                    .boundingRect()
                    .contains(drawing.boxOf(-1)->rect));
    // Under every router, its four end devices one below the other, right of its middle.
    for (int r = 1; r <= 9; ++r) {
        const auto router = static_cast<std::uint8_t>(0x10 + r);
        const QRectF routerBox = drawing.boxOf(hierarchy.findShort({router, 0}))->rect;
        double above = routerBox.bottom();
        for (std::uint8_t e = 1; e <= 4; ++e) {
            const QRectF box = drawing.boxOf(hierarchy.findShort({router, e}))->rect;
            EXPECT_GT(box.left(), routerBox.center().x());
            EXPECT_GT(box.top(), above);
            above = box.bottom();
        }
    }

    if (const QString dir = qEnvironmentVariable("PELLICOR_SCREENSHOT_DIR"); !dir.isEmpty()) {
        map->resize(1560, 440);
        map->findChild<QSplitter*>()->setSizes({400, 1160});  // room for the whole map
        map->chooseNode(hierarchy.findShort({0x15, 0x00}));
        QTest::keyClick(map, Qt::Key_0, Qt::ControlModifier);  // Fit
        QApplication::processEvents();
        EXPECT_TRUE(map->grab().save(dir + QStringLiteral("/network-map.png")));
    }

    dlg.item<QPushButton>(idc::kOpenPort)->click();  // Close Port
    sim.stop();
}

}  // namespace
}  // namespace pellicor::test
