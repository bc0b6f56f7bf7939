// The "Network Map" window over the simulated adapter on the virtual clock: it fills while Open
// Port's discovery runs and ends with the sample network exactly, takes announcements and renames,
// is emptied by Close Port; one selection with the lists; double click and Enter open the device
// editor on the node's row (a node without a row opens nothing, and says so); zoom, fit, save and
// copy; what hovering shows.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFontMetricsF>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>

#include "app/DeviceEditor.h"
#include "app/ListRows.h"
#include "app/MainWindow.h"
#include "app/MapDrawing.h"
#include "app/NetworkMapWindow.h"
#include "network/HierarchyModel.h"
#include "sim/NetworkFile.h"
#include "support/AccessibleName.h"
#include "support/ClickRow.h"
#include "support/FakeLinkWindowTest.h"

namespace pellicor::testing {
namespace {

constexpr std::int64_t kWallStart = 1714564800000;  // 2024-05-01 12:00:00 UTC

// The outline's tree below a node, as the view's model gives it: "short name type", children in
// brackets, a tilde before a node whose parent is unknown.
QString Outline(const QAbstractItemModel& model, const QModelIndex& parent) {
    QStringList parts;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex node = model.index(row, 0, parent);
        QStringList cells;
        for (int column = 0; column < model.columnCount(parent); ++column) {
            const QString text = model.index(row, column, parent).data().toString();
            if (!text.isEmpty() && column != HierarchyModel::kIeeeAddress)
                cells << text;
        }
        QString part =
            node.data(HierarchyModel::ParentUnknownRole).toBool() ? QStringLiteral("~") : QString();
        part += cells.join(QLatin1Char(' '));
        if (model.rowCount(node) > 0)
            part += QLatin1Char('[') + Outline(model, node) + QLatin1Char(']');
        parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

class NetworkMapWindowTest : public test::FakeLinkWindowTest {
  protected:
    void SetUp() override {
        FakeLinkWindowTest::SetUp();
        clock.setWallMs(kWallStart);
        model.network() = SampleNetwork();
        ports.addPort("COM1", &model);
        QFile ini(exeDir.path() + QStringLiteral("/Manager.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[00124b0001000001]\n1=Pump \"North\"\n2=57600\n3=1\n4=2\n");
        ini.close();
        MakeWindow();
        dlg->item<QComboBox>(idc::kComPort)->setCurrentIndex(0);
        dlg->ShowView(idc::kMap);
        map = qobject_cast<NetworkMapWindow*>(dlg->view(idc::kMap));
        ASSERT_NE(map, nullptr);
    }

    void OpenPort() {
        dlg->OnOpenPort();
        ASSERT_TRUE(ports.advanceUntil([&] { return !dlg->jobRunning(); }, 3600000));
        ASSERT_TRUE(dlg->portOpen());
        Run(0);
    }

    // Lets time pass for the adapter and runs the queued calls.
    void Run(std::uint32_t ms) {
        ports.advance(ms);
        QCoreApplication::processEvents();
    }

    QString OutlineText() const {
        const QAbstractItemModel& shown = *map->outline()->model();
        return Outline(shown, {});
    }

    int NodeAt(std::uint16_t shortAddress) const {
        return dlg->session().hierarchy().findShort({static_cast<std::uint8_t>(shortAddress >> 8),
                                                     static_cast<std::uint8_t>(shortAddress)});
    }

    // Where a node's box sits in the drawing's viewport.
    QPoint BoxCenter(int node) const {
        const MapDrawing::Box* box = map->drawing().boxOf(node);
        EXPECT_NE(box, nullptr);
        auto* view = static_cast<QGraphicsView*>(map->drawingView());
        view->ensureVisible(box->rect);
        return view->mapFromScene(box->rect.center());
    }
    QWidget* Drawing() const { return static_cast<QGraphicsView*>(map->drawingView())->viewport(); }

    // Runs fn on the device editor once it is open (it is modal), then cancels it.
    void WhenEditorOpens(std::function<void(DeviceEditor&)> fn) {
        QTimer::singleShot(0, qApp, [this, fn] {
            auto* editor = qobject_cast<DeviceEditor*>(QApplication::activeModalWidget());
            ASSERT_NE(editor, nullptr) << "the device editor did not open";
            QMetaObject::invokeMethod(
                editor,
                [fn, editor] {
                    fn(*editor);
                    if (editor->isVisible())
                        editor->item<QPushButton>(idd_devinfo::kCancel)->click();
                },
                Qt::QueuedConnection);
            ++editorsOpened;
        });
    }

    NetworkMapWindow* map = nullptr;
    int editorsOpened = 0;
};

TEST_F(NetworkMapWindowTest, FillsWhileDiscoveryRunsAndHoldsTheSampleNetworkExactly) {
    EXPECT_EQ(map->windowTitle(), "Network Map");
    EXPECT_EQ(OutlineText(), "Adapter coordinator");
    dlg->OnOpenPort();
    // Before the discovery ends (and before any row exists), the first router and its name show.
    ASSERT_TRUE(ports.advanceUntil(
        [&] {
            // 00124b0001000001, least significant byte first.
            return dlg->session().hierarchy().findIeee(
                       {0x01, 0x00, 0x00, 0x01, 0x00, 0x4b, 0x12, 0x00}) >= 0;
        },
        60000));
    EXPECT_TRUE(dlg->jobRunning());
    EXPECT_EQ(OutlineText(), "Adapter coordinator[1a2b Pump \"North\" router]");
    EXPECT_EQ(RowCount(dlg->routerList()), 0);
    // A node without a row yet opens nothing, and the status line says so.
    QTest::mouseDClick(Drawing(), Qt::LeftButton, Qt::NoModifier, BoxCenter(NodeAt(0x1a2b)));
    EXPECT_EQ(map->statusText(),
              "No list has a row for the node 1a2b yet: there is no device editor to open");
    EXPECT_EQ(editorsOpened, 0);

    ASSERT_TRUE(ports.advanceUntil([&] { return !dlg->jobRunning(); }, 3600000));
    Run(0);
    EXPECT_EQ(OutlineText(),
              "Adapter coordinator[1a2b Pump \"North\" router[3c4d end device, 5e6f end device], "
              "2b3c router, 796f end device]");
    EXPECT_EQ(map->statusText(), "5 nodes");
    // Every node is drawn, with its name, its type and short address, in its own shape.
    const MapDrawing::Box* router = map->drawing().boxOf(NodeAt(0x1a2b));
    ASSERT_NE(router, nullptr);
    EXPECT_EQ(router->lines, (QStringList{"Pump \"North\"", "router 1a2b"}));
    EXPECT_EQ(map->drawing().boxOf(NodeAt(0x796f))->lines, QStringList{"end device 796f"});
    EXPECT_EQ(map->drawing().boxes().size(), 6u);
    EXPECT_LT(router->rect.bottom(), map->drawing().boxOf(NodeAt(0x3c4d))->rect.top());
}

TEST_F(NetworkMapWindowTest, AnnouncementsJoinLiveAndClosePortEmptiesTheMap) {
    OpenPort();
    model.queueAnnounce(clock.nowMs() + 10, {0x0a, 0x0b}, {0xff, 0, 0, 1, 0, 0x4b, 0x12, 0},
                        kTypeEndDevice);
    Run(100);
    EXPECT_EQ(OutlineText(),
              "Adapter coordinator[1a2b Pump \"North\" router[3c4d end device, 5e6f end device], "
              "2b3c router, 796f end device, ~0a0b end device]");
    const MapDrawing::Box* late = map->drawing().boxOf(NodeAt(0x0a0b));
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(late->parentUnknown);  // drawn on a dashed edge
    EXPECT_EQ(late->lines, (QStringList{"end device 0a0b", "parent unknown"}));

    // A known node announces a new short address: the same node moves.
    model.queueAnnounce(clock.nowMs() + 10, {0x44, 0x44}, {0x03, 0, 0, 1, 0, 0x4b, 0x12, 0},
                        kTypeEndDevice);
    Run(100);
    EXPECT_EQ(OutlineText(),
              "Adapter coordinator[1a2b Pump \"North\" router[5e6f end device], 2b3c router, "
              "796f end device, ~0a0b end device, ~4444 end device]");

    dlg->item<QPushButton>(idc::kOpenPort)->click();  // Close Port
    EXPECT_EQ(OutlineText(), "Adapter coordinator");
    EXPECT_EQ(map->drawing().boxes().size(), 1u);
    EXPECT_EQ(map->selectedNode(), MapDrawing::kNoNode);
}

TEST_F(NetworkMapWindowTest, OneSelectionWithTheListsAndItsListIsTheDestination) {
    OpenPort();
    // A click on the end device 796f in the drawing: its row is chosen as a click on it does.
    QTest::mouseClick(Drawing(), Qt::LeftButton, Qt::NoModifier, BoxCenter(NodeAt(0x796f)));
    EXPECT_EQ(map->selectedNode(), NodeAt(0x796f));
    const int row796f = SelectionMark(dlg->endDeviceList());
    EXPECT_EQ(CellText(dlg->endDeviceList(), row796f, column::kShortAddress), "796f");
    EXPECT_EQ(dlg->nodeLists().destination(), NodeList::EndDevices);
    EXPECT_EQ(HierarchyModel::nodeOf(map->outline()->currentIndex()), NodeAt(0x796f));

    // A click on a row of the Router list selects its node in the outline and the drawing.
    test::ClickRow(dlg->routerList(), 0);
    EXPECT_EQ(dlg->nodeLists().destination(), NodeList::Routers);
    EXPECT_EQ(map->selectedNode(), NodeAt(0x2b3c));
    EXPECT_EQ(HierarchyModel::nodeOf(map->outline()->currentIndex()), NodeAt(0x2b3c));

    // The arrow keys move between nodes in the outline, each one chosen as a click would.
    map->outline()->setFocus();
    QTest::keyClick(map->outline(), Qt::Key_Up);  // from 2b3c to 5e6f, above it in the outline
    EXPECT_EQ(map->selectedNode(), NodeAt(0x5e6f));
    EXPECT_EQ(
        CellText(dlg->endDeviceList(), SelectionMark(dlg->endDeviceList()), column::kShortAddress),
        "5e6f");
    EXPECT_EQ(dlg->nodeLists().destination(), NodeList::EndDevices);

    // The router 2b3c announces itself as an end device: it has rows in both lists now, and the
    // list of its (new) device type is the one chosen.
    model.queueAnnounce(clock.nowMs() + 10, {0x2b, 0x3c}, {0x02, 0, 0, 1, 0, 0x4b, 0x12, 0},
                        kTypeEndDevice);
    Run(100);
    ASSERT_EQ(RowCount(dlg->endDeviceList()), 4);
    test::ClickRow(dlg->routerList(), 1);  // 1a2b: destination Router list
    QTest::mouseClick(Drawing(), Qt::LeftButton, Qt::NoModifier, BoxCenter(NodeAt(0x2b3c)));
    EXPECT_EQ(dlg->nodeLists().destination(), NodeList::EndDevices);
    EXPECT_EQ(
        CellText(dlg->endDeviceList(), SelectionMark(dlg->endDeviceList()), column::kShortAddress),
        "2b3c");
}

TEST_F(NetworkMapWindowTest, DoubleClickAndEnterOpenTheEditorOnTheNodesRowAndARenameFollows) {
    OpenPort();
    QString shown;
    WhenEditorOpens([&](DeviceEditor& editor) {
        shown = editor.item<QLineEdit>(idd_devinfo::kIeeeAddress)->text();
        editor.item<QLineEdit>(idd_devinfo::kDeviceName)->setText("Gate");
        editor.item<QPushButton>(idd_devinfo::kOk)->click();
    });
    QTest::mouseDClick(Drawing(), Qt::LeftButton, Qt::NoModifier, BoxCenter(NodeAt(0x3c4d)));
    EXPECT_EQ(editorsOpened, 1);
    EXPECT_EQ(shown, "00124b0001000003");
    // OK renamed the node: its row, its line in the outline and its box follow.
    EXPECT_EQ(
        CellText(dlg->endDeviceList(), SelectionMark(dlg->endDeviceList()), column::kDeviceName),
        "Gate");
    EXPECT_EQ(map->drawing().boxOf(NodeAt(0x3c4d))->lines,
              (QStringList{"Gate", "end device 3c4d"}));
    EXPECT_NE(OutlineText().indexOf("3c4d Gate end device"), -1);

    // Enter in the outline opens the editor on the current node.
    map->outline()->setFocus();
    map->outline()->setCurrentIndex(dlg->session().hierarchy().indexOfNode(NodeAt(0x2b3c)));
    WhenEditorOpens([&](DeviceEditor& editor) {
        shown = editor.item<QLineEdit>(idd_devinfo::kShortAddress)->text();
    });
    QTest::keyClick(map->outline(), Qt::Key_Return);
    EXPECT_EQ(editorsOpened, 2);
    EXPECT_EQ(shown, "2b3c");
}

TEST_F(NetworkMapWindowTest, HoverShowsTheNodesDetailsAndWhenItLastSentAFrame) {
    OpenPort();
    const std::int64_t discovered = dlg->session().lastFrameFrom({0x1a, 0x2b}).value_or(0);
    EXPECT_EQ(map->toolTipFor(NodeAt(0x1a2b)),
              "Short address: 1a2b\nIEEE address: 00124b0001000001\nType: router\n"
              "Name: Pump \"North\"\nSettings: 57600 baud, flow control on, 8,E,1\nLast frame: " +
                  QDateTime::fromMSecsSinceEpoch(discovered).toString("yyyy-MM-dd HH:mm:ss.zzz"));
    EXPECT_GT(discovered, kWallStart);

    model.queueAdc(clock.nowMs() + 10, {0x79, 0x6f}, {0x01, 0xff});
    Run(100);
    const std::int64_t adc = dlg->session().lastFrameFrom({0x79, 0x6f}).value_or(0);
    EXPECT_GT(adc, discovered);
    EXPECT_TRUE(
        map->toolTipFor(NodeAt(0x796f))
            .endsWith("Name: none stored\nSettings: none stored\nLast frame: " +
                      QDateTime::fromMSecsSinceEpoch(adc).toString("yyyy-MM-dd HH:mm:ss.zzz")));
}

TEST_F(NetworkMapWindowTest, ZoomFitSaveAndCopyFromTheKeyboard) {
    OpenPort();
    EXPECT_DOUBLE_EQ(map->zoom(), 1.0);
    QTest::keyClick(map, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(map->zoom(), 1.25);
    QTest::keyClick(map, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(map, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(map->zoom(), 0.8);
    QTest::keyClick(map, Qt::Key_0, Qt::ControlModifier);
    EXPECT_LE(map->zoom(), 1.0);

    // Save Map As (Ctrl+S): PNG or SVG by the name given.
    const QString png = exeDir.filePath("map.png");
    const QString svg = exeDir.filePath("map.svg");
    prompts.saveAnswer = png;
    QTest::keyClick(map, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(prompts.lastFilters, (QStringList{"PNG Images (*.png)", "SVG Images (*.svg)"}));
    QImage saved(png);
    EXPECT_EQ(saved.size(), map->drawing().bounds().size().toSize());
    prompts.saveAnswer = svg;
    QTest::keyClick(map, Qt::Key_S, Qt::ControlModifier);
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("<svg")) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains("router 1a2b"));
    EXPECT_TRUE(prompts.messages.isEmpty());
    // A file that cannot be written is named, with the reason.
    prompts.saveAnswer = exeDir.filePath("missing/map.png");
    QTest::keyClick(map, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(
        prompts.messages[0].startsWith("Cannot write file \"" + exeDir.filePath("missing/map.png")))
        << prompts.messages[0].toStdString();

    // Ctrl+C, also with the focus in the outline: the picture, as an image and as SVG.
    map->outline()->setFocus();
    QTest::keyClick(map->outline(), Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->hasImage());
    EXPECT_TRUE(copied->data("image/svg+xml").contains("router 1a2b"));

    // Every control is named.
    EXPECT_EQ(map->outline()->accessibleName(), "Network outline");
    EXPECT_EQ(map->drawingView()->accessibleName(), "Network map");
    for (auto* button : map->findChildren<QPushButton*>())
        EXPECT_FALSE(button->text().isEmpty());
}

TEST_F(NetworkMapWindowTest, ANetworkOfNineRoutersOfFourIsReadableAndShowsTheAdapter) {
    std::string error;
    const auto network =
        LoadNetworkFile(PELLICOR_SOURCE_DIR "/sim/networks/nine-routers.net", &error);
    ASSERT_TRUE(network.has_value()) << error;
    model.network() = *network;
    auto* view = static_cast<QGraphicsView*>(map->drawingView());
    auto inView = [&](int node) {
        const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
        return shown.contains(map->drawing().boxOf(node)->rect);
    };
    // The window was open before Open Port: when the discovery's nodes are in, it shows the
    // adapter, not the far left of a map that grew wider than the view.
    OpenPort();
    ASSERT_EQ(map->statusText(), "45 nodes");
    EXPECT_LT(view->viewport()->width(), map->drawing().bounds().width());
    EXPECT_TRUE(inView(-1));

    // Each router's end devices hang in a column under it: nine columns wide, not 36 boxes.
    const MapDrawing::Box* device = map->drawing().boxOf(NodeAt(0x1101));
    ASSERT_NE(device, nullptr);
    EXPECT_LT(map->drawing().bounds().width(), 9 * 2 * device->rect.width());
    for (int r = 1; r <= 9; ++r) {
        const QRectF router =
            map->drawing().boxOf(NodeAt(static_cast<std::uint16_t>(0x1000 + r * 0x100)))->rect;
        double top = router.bottom();
        for (int e = 1; e <= 4; ++e) {
            const QRectF box =
                map->drawing()
                    .boxOf(NodeAt(static_cast<std::uint16_t>(0x1000 + r * 0x100 + e)))
                    ->rect;
            EXPECT_GT(box.left(), router.center().x()) << r << " " << e;
            EXPECT_LT(box.left(), router.right()) << r << " " << e;
            EXPECT_GT(box.top(), top) << r << " " << e;
            top = box.bottom();
        }
    }

    // Fit: the map does not fit where labels can be read (a line of 11 pixels at least), so it
    // stops there and scrolls, from the adapter.
    QTest::keyClick(map, Qt::Key_0, Qt::ControlModifier);
    const double line = QFontMetricsF(map->font()).height();
    EXPECT_NEAR(map->zoom() * line, 11, 1e-9);
    EXPECT_TRUE(inView(-1));
    // Zooming out further is the user's choice.
    QTest::keyClick(map, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_LT(map->zoom() * line, 11);
    // The saved picture is the drawing at 100 %.
    const QString png = exeDir.filePath("map.png");
    QString saveError;
    ASSERT_TRUE(map->saveMap(png, &saveError)) << saveError.toStdString();
    EXPECT_EQ(QImage(png).width(), static_cast<int>(map->drawing().bounds().width()));
}

// What a screen reader is told: each item of the outline (its cells have no level and no parent)
// and each box of the drawing names its node and says where it hangs, the same in both; the
// status line is read as the text it shows.
TEST_F(NetworkMapWindowTest, AssistiveToolsHearWhereEachNodeHangsInTheOutlineAndTheDrawing) {
    OpenPort();
    const auto described = [](QAccessibleInterface* face) {
        std::map<QString, QString> items;  // name -> description
        for (int k = 0; k < face->childCount(); ++k) {
            QAccessibleInterface* item = face->child(k);
            if (item != nullptr && !item->text(QAccessible::Description).isEmpty())
                items[item->text(QAccessible::Name)] = item->text(QAccessible::Description);
        }
        return items;
    };
    const std::map<QString, QString> expected = {
        {"Adapter", "coordinator, 3 nodes under it"},
        {"1a2b Pump \"North\"", "router, under the adapter, 2 nodes under it"},
        {"3c4d", "end device, under 1a2b Pump \"North\""},
        {"5e6f", "end device, under 1a2b Pump \"North\""},
        {"2b3c", "router, under the adapter"},
        {"796f", "end device, under the adapter"},
    };
    QAccessibleInterface* outline = QAccessible::queryAccessibleInterface(map->outline());
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(described(outline), expected);

    QAccessibleInterface* drawing = QAccessible::queryAccessibleInterface(map->drawingView());
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(drawing->text(QAccessible::Name), "Network map");
    EXPECT_EQ(described(drawing), expected);
    // A box is where it is drawn, and selected with its node.
    map->chooseNode(NodeAt(0x3c4d));
    const QPoint center = Drawing()->mapToGlobal(BoxCenter(NodeAt(0x3c4d)));
    QAccessibleInterface* box = drawing->childAt(center.x(), center.y());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(QAccessible::Name), "3c4d");
    EXPECT_EQ(box->role(), QAccessible::Graphic);
    EXPECT_TRUE(box->rect().contains(center));
    EXPECT_TRUE(box->state().selected);
    EXPECT_EQ(box->parent(), drawing);
    EXPECT_EQ(drawing->child(drawing->indexOfChild(box)), box);

    // The status line says what it shows.
    QLabel* status = nullptr;
    for (QLabel* label : map->findChildren<QLabel*>()) {
        if (label->text() == map->statusText())
            status = label;
    }
    ASSERT_NE(status, nullptr);
    map->copyMap();
    EXPECT_EQ(test::AccessibleName(status), "The map is copied");
}

}  // namespace
}  // namespace pellicor::testing
