// The Trends window over the main window's session, offscreen, on the virtual clock against the
// simulated adapter: the "Trends" button, ticking and polling, the lines and their refresh limit,
// the keys, the readouts, the CSV and PNG files, and what polling says when it stops.

#include "app/TrendsWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGraphicsView>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>

#include "app/TrendChart.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "support/FakeLinkWindowTest.h"

namespace pellicor::test {
namespace {

constexpr ShortAddress kRouter{0x1a, 0x2b};
constexpr ShortAddress kOther{0x3c, 0x4d};
constexpr ShortAddress kEnd{0x79, 0x6f};
// 2024-05-01 10:00:00.000 UTC.
constexpr std::int64_t kWallStart = 1714557600000;

QString Local(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString("yyyy-MM-dd HH:mm:ss.zzz");
}

class TrendsWindowTest : public FakeLinkWindowTest {
  protected:
    TrendsWindowTest() : FakeLinkWindowTest(1000) {}

    void SetUp() override {
        FakeLinkWindowTest::SetUp();
        clock.setWallMs(kWallStart);
        model.setReplyDelay(5);
        SimNode router(kRouter, {1, 0, 0, 0, 0, 0x4b, 0x12, 0}, kTypeRouter);
        router.wave = SimWave{SimWave::Shape::Steps, 0, 0, 0, {1, 2, 3}};
        model.addNode(router, true);
        SimNode other(kOther, {2, 0, 0, 0, 0, 0x4b, 0x12, 0}, kTypeRouter);
        other.wave = SimWave{SimWave::Shape::Steps, 0, 0, 0, {0x100, 0x200}};
        model.addNode(other, true);
        SimNode end(kEnd, {3, 0, 0, 0, 0, 0x4b, 0x12, 0}, kTypeEndDevice);
        end.adc = {0x01, 0xff};
        model.addNode(end, true);
        ports.addPort("COM1", &model);
        QFile ini(exeDir.filePath("Manager.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[00124b0000000003]\n1=Tank, north\n2=9600\n3=0\n4=0\n");
        ini.close();

        MakeWindow();
        dlg->show();
        OpenPort();
        dlg->ShowView(idc::kTrends);
        trends = qobject_cast<TrendsWindow*>(dlg->view(idc::kTrends));
        ASSERT_NE(trends, nullptr);
    }

    void OpenPort() {
        dlg->item<QComboBox>(idc::kComPort)->setCurrentIndex(0);
        dlg->OnOpenPort();
        ASSERT_TRUE(ports.advanceUntil([&] { return !dlg->jobRunning(); }, 3600000));
        ASSERT_TRUE(dlg->portOpen());
        Run(0);  // the queued nodes-ready call
    }

    // Lets time pass for the adapter and the timers, and runs the queued calls.
    void Run(std::uint32_t ms) {
        const std::uint32_t end = clock.nowMs() + ms;
        do {
            const auto left = static_cast<std::int32_t>(end - clock.nowMs());
            ports.advance(static_cast<std::uint32_t>(std::clamp(left, 0, 10)));
            QCoreApplication::processEvents();
        } while (static_cast<std::int32_t>(end - clock.nowMs()) > 0);
    }

    QModelIndex NodeIndex(int row, int column = trendcolumn::kNode) const {
        return trends->nodeList()->model()->index(row, column);
    }

    // Ticks a node from the keyboard: the row made current, then Space in the list.
    void Tick(int row) {
        trends->nodeList()->setFocus();
        trends->nodeList()->setCurrentIndex(NodeIndex(row));
        QTest::keyClick(trends->nodeList(), Qt::Key_Space);
    }

    void StartPolling(double seconds) {
        trends->periodBox()->setValue(seconds);
        trends->pollBox()->click();
    }

    QGraphicsView* PlotView() const { return trends->chart().findChild<QGraphicsView*>(); }

    TrendsWindow* trends = nullptr;
};

TEST_F(TrendsWindowTest, PolledValuesReachTheLinesInOrderAndClosePortStopsPolling) {
    // The button's view: a window of its own over the main window, made once.
    EXPECT_EQ(trends->windowTitle(), "Trends");
    EXPECT_TRUE(trends->isWindow());
    EXPECT_EQ(trends->parentWidget(), dlg.get());
    EXPECT_TRUE(trends->windowFlags().testFlag(Qt::Window));
    // Closed, it is hidden and keeps its place and size for the next time.
    trends->setGeometry(40, 90, 700, 520);  // on the 800 x 800 offscreen screen
    const QRect placed = trends->geometry();
    trends->close();
    EXPECT_FALSE(trends->isVisible());
    dlg->item<QPushButton>(idc::kTrends)->click();
    EXPECT_EQ(dlg->view(idc::kTrends), trends);
    EXPECT_TRUE(trends->isVisible());
    EXPECT_EQ(trends->geometry(), placed);

    // The discovered nodes in discovery order, named "name (short address)".
    const QAbstractItemModel* nodes = trends->nodeList()->model();
    ASSERT_EQ(nodes->rowCount(), 3);
    EXPECT_EQ(nodes->data(NodeIndex(0)).toString(), "Node 1 (1a2b)");
    EXPECT_EQ(nodes->data(NodeIndex(1)).toString(), "Node 2 (3c4d)");
    EXPECT_EQ(nodes->data(NodeIndex(2)).toString(), "Tank, north (796f)");
    EXPECT_EQ(trends->chart().lineLabel(2), "Tank, north (796f)");

    Tick(0);
    Tick(2);
    EXPECT_EQ(nodes->data(NodeIndex(0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(nodes->data(NodeIndex(1), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    const std::int64_t wall0 = clock.wallMs();
    StartPolling(2.0);
    EXPECT_EQ(trends->pollStatus(), "Polling 2 nodes every 2 s");
    Run(10000 - 1);
    trends->refreshNow();

    // Five rounds: 1a2b at 0, 2, 4, 6, 8 s with the simulator's steps 1, 2, 3, 1, 2; 796f 100 ms
    // later with its fixed 01ff; each reply 5 ms after its request. Unticked 3c4d draws nothing.
    QList<QPointF> router;
    QList<QPointF> end;
    for (int k = 0; k < 5; ++k) {
        router << QPointF(static_cast<double>(wall0 + k * 2000 + 5), 1 + k % 3);
        end << QPointF(static_cast<double>(wall0 + k * 2000 + 105), 0x01ff);
    }
    EXPECT_EQ(trends->chart().linePoints(0), router);
    EXPECT_EQ(trends->chart().linePoints(2), end);
    EXPECT_TRUE(trends->chart().linePoints(1).isEmpty());
    EXPECT_FALSE(trends->chart().lineVisible(1));

    // Close Port stops polling and the Trends window says why; the main window's status line
    // keeps its own text. The samples stay.
    dlg->OnOpenPort();
    EXPECT_FALSE(trends->pollBox()->isChecked());
    EXPECT_EQ(trends->pollStatus(), "Polling stopped: the port was closed");
    EXPECT_EQ(dlg->StatusText(), "");
    trends->refreshNow();
    EXPECT_EQ(trends->chart().linePoints(0), router);

    // Polling with the port closed says what to do.
    trends->pollBox()->click();
    EXPECT_FALSE(trends->pollBox()->isChecked());
    EXPECT_EQ(trends->pollStatus(), "Polling needs an open port: press \"Open Port\" first");
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// A node that stops answering: once its next request has gone out, its row, the readout and the
// poll line say since when, in the error colour; its line breaks and goes on when it answers
// again. The value axis runs from the whole values shown on round whole ticks, the time axis on
// whole seconds.
TEST_F(TrendsWindowTest, ASilentNodeSaysSinceWhenAndItsLineBreaks) {
    Tick(0);
    Tick(2);
    const std::int64_t wall0 = clock.wallMs();
    StartPolling(1.0);
    Run(2000 - 1);  // 796f answers at 0.105 and 1.105 s
    model.findNode(kEnd)->answers = false;
    Run(3000);  // its requests at 2.1, 3.1 and 4.1 s get nothing; the first is missed at 3.1 s
    const QAbstractItemModel* nodes = trends->nodeList()->model();
    const QString since = QDateTime::fromMSecsSinceEpoch(wall0 + 2100).toString("HH:mm:ss");
    EXPECT_EQ(nodes->data(NodeIndex(2, trendcolumn::kNewest)).toString(),
              "no reply since " + since);
    EXPECT_EQ(
        nodes->data(NodeIndex(2, trendcolumn::kNewest), Qt::AccessibleDescriptionRole).toString(),
        "Error: the node does not answer");
    EXPECT_EQ(nodes->data(NodeIndex(0, trendcolumn::kNewest)).toString(), "2");
    EXPECT_EQ(trends->pollStatus(),
              "Polling 2 nodes every 1 s; Tank, north (796f) no reply since " + since);
    EXPECT_EQ(trends->newestReadout(), "Tank, north (796f): no reply since " + since +
                                           "; last value 511 at " + Local(wall0 + 1105));
    const auto colourOf = [&](const QString& text) {
        for (const QLabel* label : trends->findChildren<QLabel*>()) {
            if (label->text() == text)
                return label->palette().color(QPalette::WindowText);
        }
        return QColor();
    };
    const QColor error(0xb0, 0x00, 0x20);
    EXPECT_EQ(colourOf(trends->pollStatus()), error);
    EXPECT_EQ(colourOf(trends->newestReadout()), error);
    // The row's cell is drawn in it (selected: on it).
    const QRect cell = trends->nodeList()->visualRect(NodeIndex(2, trendcolumn::kNewest));
    const QImage drawn = trends->nodeList()->viewport()->grab(cell).toImage();
    bool red = false;
    for (int y = 0; y < drawn.height() && !red; ++y) {
        for (int x = 0; x < drawn.width() && !red; ++x) {
            const QColor c = drawn.pixelColor(x, y);
            red = c.red() > 150 && c.green() < 60 && c.blue() < 80;
        }
    }
    EXPECT_TRUE(red);

    model.findNode(kEnd)->answers = true;
    Run(2000);  // answers at 5.105 and 6.105 s
    trends->refreshNow();
    EXPECT_EQ(nodes->data(NodeIndex(2, trendcolumn::kNewest)).toString(), "511");
    EXPECT_EQ(trends->pollStatus(), "Polling 2 nodes every 1 s");
    EXPECT_NE(colourOf(trends->pollStatus()), error);
    EXPECT_TRUE(trends->newestReadout().startsWith("Newest of Tank, north (796f): 511 at "));
    EXPECT_NE(colourOf(trends->newestReadout()), error);
    const auto at = [&](std::int64_t ms) {
        return QPointF(static_cast<double>(wall0 + ms), 0x1ff);
    };
    EXPECT_EQ(trends->chart().lineRuns(2),
              (std::vector<QList<QPointF>>{{at(105), at(1105)}, {at(5105), at(6105)}}));
    EXPECT_EQ(trends->chart().lineRuns(0).size(), 1u);

    // Values 1 to 511, all whole: 0 to 600 in steps of 200, labels without decimals.
    EXPECT_EQ(trends->chart().valueLow(), 0);
    EXPECT_EQ(trends->chart().valueHigh(), 600);
    EXPECT_EQ(trends->chart().valueTicks(), 4);
    EXPECT_EQ(trends->chart().valueLabelFormat(), "%.0f");
    const std::vector<std::int64_t> ticks = trends->chart().timeTicks();
    ASSERT_GE(ticks.size(), 3u);
    QStringList labels;
    for (const std::int64_t tick : ticks) {
        EXPECT_EQ(tick % 1000, 0);
        EXPECT_GE(tick, trends->chart().fromMs());
        EXPECT_LE(tick, trends->chart().toMs());
        labels << QDateTime::fromMSecsSinceEpoch(tick).toString("HH:mm:ss");
    }
    EXPECT_EQ(trends->chart().timeLabels(), labels);
}

// Replies that come faster than the eye (a flood of 2,000 in a second) are drawn at most 20
// times a second, and the last drawing holds every column's extremes.
TEST_F(TrendsWindowTest, TheLinesAreRedrawnAtMostTwentyTimesASecond) {
    Tick(0);
    Run(100);
    const int before = trends->refreshCount();
    const std::uint32_t now = clock.nowMs();
    for (int k = 0; k < 2000; ++k) {
        const auto value = static_cast<std::uint16_t>(k == 1234 ? 60000 : 100 + k % 7);
        model.queueAdc(now + static_cast<std::uint32_t>(k / 2), kRouter,
                       {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
    }
    Run(1000);
    const int drawn = trends->refreshCount() - before;
    EXPECT_LE(drawn, 21);
    EXPECT_GE(drawn, 10);
    const QList<QPointF> points = trends->chart().linePoints(0);
    EXPECT_LE(points.size(), 2 * trends->chart().plotColumns() + 2);
    EXPECT_NE(
        std::find_if(points.begin(), points.end(), [](const QPointF& p) { return p.y() == 60000; }),
        points.end());
}

// Space pauses and follows again, Ctrl+plus and Ctrl+minus zoom, Ctrl+0 shows everything; the
// readouts tell the newest value of the selected node and the time and value under the pointer;
// a rubber band and the wheel zoom into a range and pause.
TEST_F(TrendsWindowTest, KeysReadoutsRubberBandAndWheel) {
    Tick(0);
    // A scale for the node, as F2 in the list edits it.
    QAbstractItemModel* nodes = trends->nodeList()->model();
    ASSERT_TRUE(nodes->setData(NodeIndex(0, trendcolumn::kScale), "0.5", Qt::EditRole));
    ASSERT_TRUE(nodes->setData(NodeIndex(0, trendcolumn::kUnit), "V", Qt::EditRole));
    StartPolling(1.0);
    Run(60000 - 1);
    trends->refreshNow();

    trends->nodeList()->setCurrentIndex(NodeIndex(0));
    const std::int64_t newest = clock.wallMs() - 999 + 5;  // the last round's reply
    // The simulator's steps 1, 2, 3 again and again: the 60th reply is 3.
    EXPECT_EQ(trends->newestReadout(),
              "Newest of Node 1 (1a2b): 1.5 V (raw 3) at " + Local(newest));

    trends->chart().setFocus();
    EXPECT_TRUE(trends->following());
    QTest::keyClick(&trends->chart(), Qt::Key_Space);
    EXPECT_FALSE(trends->following());
    QTest::keyClick(&trends->chart(), Qt::Key_Space);
    EXPECT_TRUE(trends->following());

    trends->refreshNow();
    const std::int64_t all = trends->chart().toMs() - trends->chart().fromMs();
    QTest::keyClick(trends, Qt::Key_Plus, Qt::ControlModifier);
    trends->refreshNow();
    EXPECT_TRUE(trends->zoomed());
    EXPECT_TRUE(trends->following());
    EXPECT_EQ(trends->chart().toMs() - trends->chart().fromMs(), all / 2);
    EXPECT_EQ(trends->chart().toMs(), newest);
    QTest::keyClick(trends, Qt::Key_Minus, Qt::ControlModifier);
    trends->refreshNow();
    EXPECT_EQ(trends->chart().toMs() - trends->chart().fromMs(), all / 2 * 2);
    QTest::keyClick(trends, Qt::Key_0, Qt::ControlModifier);
    trends->refreshNow();
    EXPECT_FALSE(trends->zoomed());
    EXPECT_EQ(trends->chart().toMs() - trends->chart().fromMs(), all);

    // The pointer over the plot.
    trends->show();
    trends->resize(1000, 600);
    trends->refreshNow();
    QGraphicsView* view = PlotView();
    ASSERT_NE(view, nullptr);
    const QPoint middle = view->viewport()->rect().center();
    QMouseEvent move(QEvent::MouseMove, QPointF(middle),
                     view->viewport()->mapToGlobal(QPointF(middle)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &move);
    EXPECT_TRUE(trends->pointerReadout().startsWith("Pointer: " + Local(kWallStart).left(10)))
        << trends->pointerReadout().toStdString();
    EXPECT_TRUE(trends->pointerReadout().contains("; nearest of Node 1 (1a2b): "))
        << trends->pointerReadout().toStdString();

    // A rubber band across the middle third zooms into that time and pauses.
    const std::int64_t from = trends->chart().fromMs();
    const std::int64_t to = trends->chart().toMs();
    const QPoint left(middle.x() - 60, middle.y());
    const QPoint right(middle.x() + 60, middle.y());
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, left);
    QTest::mouseMove(view->viewport(), right);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, right);
    trends->refreshNow();
    EXPECT_FALSE(trends->following());
    EXPECT_TRUE(trends->zoomed());
    EXPECT_GT(trends->chart().fromMs(), from);
    EXPECT_LT(trends->chart().toMs(), to);
    EXPECT_TRUE(trends->zoomedOnlyBox()->isEnabled());

    // The wheel zooms in about the pointer.
    const std::int64_t width = trends->chart().toMs() - trends->chart().fromMs();
    QWheelEvent wheel(QPointF(middle), view->viewport()->mapToGlobal(QPointF(middle)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view->viewport(), &wheel);
    trends->refreshNow();
    EXPECT_LT(trends->chart().toMs() - trends->chart().fromMs(), width);
}

// "Export CSV…" writes every sample, or the zoomed range; "Save Plot As…" a PNG; a file that
// cannot be written is reported with its name and the reason.
TEST_F(TrendsWindowTest, ExportCsvAndSavePlot) {
    Tick(0);
    Tick(2);
    StartPolling(1.0);
    Run(5000 - 1);
    trends->refreshNow();

    prompts.saveAnswer = exeDir.filePath("trends.csv");
    trends->exportCsv();
    EXPECT_EQ(prompts.lastSuffix, "csv");
    EXPECT_EQ(prompts.lastFilters, (QStringList{"CSV Files (*.csv)", "All Files (*)"}));
    QFile csv(prompts.saveAnswer);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    csv.close();
    ASSERT_EQ(lines.size(), 12);  // the header, ten records, the end
    EXPECT_EQ(lines[0], "time,short address,IEEE address,name,raw,scaled\r");
    EXPECT_TRUE(lines[1].endsWith(",1a2b,00124b0000000001,Node 1,1,1\r")) << lines[1].data();
    EXPECT_TRUE(lines[2].endsWith(",796f,00124b0000000003,\"Tank, north\",511,511\r"))
        << lines[2].data();
    EXPECT_TRUE(lines[3].endsWith(",1a2b,00124b0000000001,Node 1,2,2\r")) << lines[3].data();

    // The second and third rounds only.
    const std::int64_t wall0 = clock.wallMs() - 4999;
    trends->showRange(wall0 + 1000, wall0 + 2999);
    trends->zoomedOnlyBox()->setChecked(true);
    trends->exportCsv();
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().count('\n'), 5);
    csv.close();

    prompts.saveAnswer = exeDir.filePath("trends.png");
    trends->savePlot();
    EXPECT_EQ(prompts.lastSuffix, "png");
    QImage image(prompts.saveAnswer);
    EXPECT_FALSE(image.isNull());

    prompts.saveAnswer = exeDir.filePath("no-such-folder/trends.csv");
    trends->exportCsv();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].startsWith(
        "Cannot create file \"" + QDir::toNativeSeparators(prompts.saveAnswer) + "\": "))
        << prompts.messages[0].toStdString();
}

// A period shorter than the ticked nodes × 100 ms stretches, and the window says so; ticking and
// unticking while polling changes what is polled; with nothing ticked polling stops.
// At the size it opens at where the screen has room, the node list shows every column, the unit
// and the IEEE address last, with no scroll bar to reach them; the plot keeps the rest.
TEST_F(TrendsWindowTest, AtItsDefaultSizeTheNodeListShowsEveryColumn) {
    for (const bool whileShown : {true, false}) {
        SCOPED_TRACE(whileShown ? "made wider while shown" : "opened at that size");
        if (!whileShown)
            trends->close();
        trends->resize(1000, 560);
        trends->show();
        QCoreApplication::processEvents();
        QTreeView* list = trends->nodeList();
        const QHeaderView* header = list->header();
        for (const int column : {trendcolumn::kUnit, trendcolumn::kIeeeAddress}) {
            SCOPED_TRACE(column);
            EXPECT_GE(header->sectionViewportPosition(column), 0);
            EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column),
                      list->viewport()->width());
        }
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        EXPECT_GE(trends->chart().width(), 360);
        trends->resize(720, 560);
    }
}

// Escape, which closes the window, first ends an edit of a scale (F2) without taking it.
TEST_F(TrendsWindowTest, EscapeCancelsAScaleEditBeforeItClosesTheWindow) {
    QApplication::setActiveWindow(trends);
    QTreeView* list = trends->nodeList();
    list->setFocus();
    list->setCurrentIndex(NodeIndex(0, trendcolumn::kScale));
    const QString scale = NodeIndex(0, trendcolumn::kScale).data().toString();
    QTest::keyClick(list, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, list);
    ASSERT_TRUE(list->isAncestorOf(editor));
    QTest::keyClicks(editor, "7");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_TRUE(trends->isVisible());
    EXPECT_EQ(NodeIndex(0, trendcolumn::kScale).data().toString(), scale);
    EXPECT_EQ(QApplication::focusWidget(), list);
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(trends->isVisible());
}

TEST_F(TrendsWindowTest, AShortPeriodStretchesAndTheTicksDecideWhatIsPolled) {
    Tick(0);
    Tick(1);
    Tick(2);
    StartPolling(0.1);
    EXPECT_EQ(trends->pollStatus(),
              "Polling 3 nodes every 0.3 s (0.1 s is too short for 3 nodes: 100 ms each)");
    Tick(1);  // unticked
    EXPECT_EQ(trends->pollStatus(),
              "Polling 2 nodes every 0.2 s (0.1 s is too short for 2 nodes: 100 ms each)");
    model.clearRecords();
    Run(1000 - 1);
    const auto requests = model.requestsWith(CMD_ADC);
    ASSERT_EQ(requests.size(), 10u);
    EXPECT_EQ(requests[0].payload(), (std::vector<std::uint8_t>{0x1a, 0x2b}));
    EXPECT_EQ(requests[1].payload(), (std::vector<std::uint8_t>{0x79, 0x6f}));
    Tick(0);
    Tick(2);
    EXPECT_FALSE(trends->pollBox()->isChecked());
    EXPECT_EQ(trends->pollStatus(), "Tick the nodes to poll");
}

}  // namespace
}  // namespace pellicor::test
