// The Trends window end to end: the main window on the real serial port over the pseudo-terminal
// of pellicor-adapter-sim, whose nodes' ADC values follow waves, on the real clock. Polled values
// reach the plot's lines and the CSV in order, each the value the simulator sent. A node that
// stops answering mid-poll says so in its row, the readout and the poll line, and its line breaks
// there and goes on when it answers again.
//
// With PELLICOR_SCREENSHOT_DIR set, the Trends window (with that gap) is saved there as
// trends.png.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTreeView>
#include <map>

#include "app/MainWindow.h"
#include "app/TrendChart.h"
#include "app/TrendsWindow.h"
#include "link/Clock.h"
#include "link/QSerialDevice.h"
#include "support/QtTestApp.h"
#include "support/RecordingPrompts.h"
#include "support/SimProcess.h"

namespace pellicor::test {
namespace {

// The sample network; the three nodes that are polled follow waves (796f steps through a list).
const char kNetwork[] =
    "adapter ieee=00124b0001000000 pan=1234 channel=11 type=0 baud=9600 mode=8,N,1\n"
    "node short=1a2b ieee=00124b0001000001 type=1 children=3c4d,5e6f wave=sine,0100,0300,4\n"
    "node short=3c4d ieee=00124b0001000003 type=2 wave=triangle,0080,0380,3\n"
    "node short=5e6f ieee=00124b0001000004 type=2 wave=sawtooth,0000,03ff,2\n"
    "node short=2b3c ieee=00124b0001000002 type=1 adc=0042\n"
    "node short=796f ieee=00124b0001020304 type=2 "
    "wave=steps,01c0,01e0,0200,0220,0240,0260,0240,0220,0200,01e0\n"
    "list 1a2b 2b3c 796f\n";

// The ADC values the simulator sent, per short address, in order, from its log of what it sent
// (--log: "<ms> < <hex>" lines; frames 02 10 command length payload check).
std::map<QString, QList<int>> SentAdcValues(const QString& log) {
    QByteArray sent;
    const QRegularExpression line(QStringLiteral("^\\s*\\d+ < ([0-9a-f]+)$"),
                                  QRegularExpression::MultilineOption);
    for (const auto& match : line.globalMatch(log))
        sent += QByteArray::fromHex(match.captured(1).toLatin1());
    std::map<QString, QList<int>> values;
    for (qsizetype at = 0; at + 4 <= sent.size();) {
        const auto length = static_cast<std::uint8_t>(sent[at + 3]);
        if (static_cast<std::uint8_t>(sent[at + 2]) == 0x4D && length == 4) {
            const QString node = QString::fromLatin1(sent.mid(at + 4, 2).toHex());
            values[node] << (static_cast<std::uint8_t>(sent[at + 6]) << 8 |
                             static_cast<std::uint8_t>(sent[at + 7]));
        }
        at += 5 + length;
    }
    return values;
}

TEST(TrendsE2E, PolledValuesReachThePlotAndTheCsvInOrderWithTheSimulatorsValues) {
    QtTestApp();
    QTemporaryDir exeDir;
    ASSERT_TRUE(exeDir.isValid());
    const QString networkPath = exeDir.filePath("sensors.net");
    {
        QFile network(networkPath);
        ASSERT_TRUE(network.open(QIODevice::WriteOnly));
        network.write(kNetwork);
    }
    {
        QFile ini(exeDir.filePath("Manager.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(
            "[00124b0001000001]\n1=Boiler\n2=9600\n3=0\n4=0\n"
            "[00124b0001000003]\n1=Tank, north\n2=9600\n3=0\n4=0\n"
            "[00124b0001020304]\n1=Pump\n2=9600\n3=0\n4=0\n");
        QFile trends(exeDir.filePath("Trends.ini"));
        ASSERT_TRUE(trends.open(QIODevice::WriteOnly));
        trends.write("[00124b0001020304]\nscale=0.5\noffset=100\nunit=kPa\n");
    }
    SimProcess sim(QStringLiteral(PELLICOR_SIM_PATH));
    ASSERT_TRUE(sim.start({"--network", networkPath, "--delay", "2", "--log"}))
        << sim.errorOutput().toStdString();

    QtPortProvider ports;
    RealClock clock;
    RecordingPrompts prompts;
    MainWindow dlg(Environment{&ports, &clock, &prompts, exeDir.path()});
    dlg.show();
    dlg.item<QComboBox>(idc::kComPort)->lineEdit()->setText(sim.devicePath());
    dlg.item<QPushButton>(idc::kOpenPort)->click();
    ASSERT_TRUE(WaitUntil([&] { return dlg.portOpen(); }, 20000)) << dlg.StatusText().toStdString();

    dlg.item<QPushButton>(idc::kTrends)->click();
    auto* trends = qobject_cast<TrendsWindow*>(dlg.view(idc::kTrends));
    ASSERT_NE(trends, nullptr);
    trends->resize(1000, 560);
    QAbstractItemModel* nodes = trends->nodeList()->model();
    ASSERT_TRUE(WaitUntil([&] { return nodes->rowCount() == 5; }));
    // The nodes in discovery order (the adapter's list, then the children), named as their rows.
    QStringList labels;
    for (int row = 0; row < 5; ++row)
        labels << nodes->data(nodes->index(row, 0)).toString();
    EXPECT_EQ(labels, (QStringList{"Boiler (1a2b)", "Node 2 (2b3c)", "Pump (796f)",
                                   "Tank, north (3c4d)", "Node 3 (5e6f)"}));
    const QStringList polled{"1a2b", "3c4d", "796f"};
    const std::map<QString, int> rowOf{{"1a2b", 0}, {"3c4d", 3}, {"796f", 2}};
    for (const QString& node : polled)
        nodes->setData(nodes->index(rowOf.at(node), 0), Qt::Checked, Qt::CheckStateRole);
    trends->nodeList()->setCurrentIndex(nodes->index(2, 0));

    trends->periodBox()->setValue(0.3);
    trends->pollBox()->click();
    ASSERT_EQ(trends->pollStatus(), "Polling 3 nodes every 0.3 s");
    const auto samples = [&](int row) {
        return nodes->data(nodes->index(row, trendcolumn::kSamples)).toInt();
    };
    const auto newest = [&](int row) {
        return nodes->data(nodes->index(row, trendcolumn::kNewest)).toString();
    };
    ASSERT_TRUE(
        WaitUntil([&] { return samples(0) >= 10 && samples(2) >= 10 && samples(3) >= 10; }, 20000));

    // The tank stops answering: once its next request has gone out, its row, the readout and the
    // poll line say since when.
    sim.command(QStringLiteral("silent 3c4d"));
    ASSERT_TRUE(sim.lastCommandOk());
    const int beforeSilence = samples(3);
    ASSERT_TRUE(WaitUntil([&] { return newest(3).startsWith("no reply since "); }, 5000))
        << newest(3).toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^no reply since \\d\\d:\\d\\d:\\d\\d$"))
                    .match(newest(3))
                    .hasMatch())
        << newest(3).toStdString();
    EXPECT_TRUE(
        nodes->data(nodes->index(3, trendcolumn::kNewest), trendrole::kSilentSince).isValid());
    EXPECT_FALSE(newest(2).startsWith("no reply")) << newest(2).toStdString();
    EXPECT_TRUE(trends->pollStatus().startsWith("Polling 3 nodes every 0.3 s; Tank, north (3c4d) " +
                                                newest(3)))
        << trends->pollStatus().toStdString();
    trends->nodeList()->setCurrentIndex(nodes->index(3, 0));
    EXPECT_TRUE(
        trends->newestReadout().startsWith("Tank, north (3c4d): " + newest(3) + "; last value "))
        << trends->newestReadout().toStdString();
    trends->nodeList()->setCurrentIndex(nodes->index(2, 0));
    // A second or so of silence, then it answers again.
    const int boilerAtSilence = samples(0);
    ASSERT_TRUE(WaitUntil([&] { return samples(0) >= boilerAtSilence + 4; }, 5000));
    sim.command(QStringLiteral("silent 3c4d off"));
    ASSERT_TRUE(sim.lastCommandOk());
    ASSERT_TRUE(
        WaitUntil([&] { return samples(0) >= 30 && samples(3) >= beforeSilence + 10; }, 20000));
    EXPECT_FALSE(newest(3).startsWith("no reply")) << newest(3).toStdString();
    EXPECT_EQ(trends->pollStatus(), "Polling 3 nodes every 0.3 s");
    if (const QString dir = qEnvironmentVariable("PELLICOR_SCREENSHOT_DIR"); !dir.isEmpty()) {
        trends->refreshNow();
        EXPECT_TRUE(trends->grab().save(dir + QStringLiteral("/trends.png")));
    }
    trends->pollBox()->click();  // stop
    EXPECT_EQ(trends->pollStatus(), "Not polling");
    // Every reply the simulator sent arrives and becomes a sample; the requests were the ADC
    // button's (the silent tank's got none).
    const std::map<QString, QString> frames{
        {"1a2b", "02004d021a2b7e"}, {"3c4d", "02004d023c4d3e"}, {"796f", "02004d02796f59"}};
    ASSERT_TRUE(WaitUntil([&] {
        const std::map<QString, QList<int>> sent = SentAdcValues(sim.errorOutput());
        for (const QString& node : polled) {
            if (!sent.count(node) || sent.at(node).size() != samples(rowOf.at(node)))
                return false;
        }
        return true;
    }));
    const QStringList requests = sim.requests();
    for (const QString& node : polled) {
        if (node == "3c4d") {
            EXPECT_GT(requests.count(frames.at(node)), samples(rowOf.at(node)));
        } else {
            EXPECT_EQ(requests.count(frames.at(node)), samples(rowOf.at(node)))
                << node.toStdString();
        }
    }
    trends->refreshNow();

    // The plot's lines hold the simulator's values in the order it sent them (796f scaled by
    // 0.5 and offset by 100).
    const std::map<QString, QList<int>> sent = SentAdcValues(sim.errorOutput());
    for (const QString& node : polled) {
        const QList<int>& values = sent.count(node) ? sent.at(node) : QList<int>();
        ASSERT_GE(values.size(), 20) << node.toStdString();
        const QList<QPointF> line = trends->chart().linePoints(rowOf.at(node));
        ASSERT_EQ(line.size(), values.size()) << node.toStdString();
        const double scale = node == "796f" ? 0.5 : 1.0;
        const double offset = node == "796f" ? 100.0 : 0.0;
        const std::vector<QList<QPointF>> runs = trends->chart().lineRuns(rowOf.at(node));
        if (node == "3c4d") {
            // Two runs, with the silence between them: at least two requests unanswered.
            ASSERT_EQ(runs.size(), 2u);
            EXPECT_GE(runs[1].first().x() - runs[0].last().x(), 900.0);
        } else {
            EXPECT_EQ(runs.size(), 1u) << node.toStdString();
            // Every 0.3 s (arrival times carry the event loop's jitter).
            EXPECT_NEAR(line.last().x() - line.first().x(),
                        300.0 * static_cast<double>(values.size() - 1), 300.0)
                << node.toStdString();
        }
        for (qsizetype k = 0; k < values.size(); ++k) {
            EXPECT_DOUBLE_EQ(line[k].y(), values[k] * scale + offset)
                << node.toStdString() << " " << k;
            if (k > 0) {
                EXPECT_GE(line[k].x(), line[k - 1].x()) << node.toStdString() << " " << k;
            }
        }
    }
    EXPECT_EQ(sent.at("796f").mid(0, 10),
              (QList<int>{0x1c0, 0x1e0, 0x200, 0x220, 0x240, 0x260, 0x240, 0x220, 0x200, 0x1e0}));
    EXPECT_TRUE(trends->newestReadout().startsWith("Newest of Pump (796f): "))
        << trends->newestReadout().toStdString();

    // The CSV: the same values, per node in the order sent, the records in time order.
    prompts.saveAnswer = exeDir.filePath("trends.csv");
    trends->exportCsv();
    ASSERT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('|').toStdString();
    QFile csv(prompts.saveAnswer);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList records = QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records[0], "time,short address,IEEE address,name,raw,scaled");
    std::map<QString, QList<int>> inCsv;
    QString lastTime;
    for (qsizetype k = 1; k < records.size(); ++k) {
        // 2024-05-01T12:00:00.005+02:00,796f,00124b0001020304,Pump,511,5.11
        const QString node = records[k].section(',', 1, 1);
        const QString raw = records[k].section(',', -2, -2);
        inCsv[node] << raw.toInt();
        const QString time = records[k].section(',', 0, 0);
        EXPECT_GE(time, lastTime) << records[k].toStdString();
        lastTime = time;
        if (node == "3c4d") {
            EXPECT_TRUE(records[k].contains(",3c4d,00124b0001000003,\"Tank, north\","));
        }
        if (node == "796f") {
            EXPECT_EQ(records[k].section(',', -1),
                      QString::number(raw.toInt() * 0.5 + 100, 'g', 15));
        }
    }
    for (const QString& node : polled)
        EXPECT_EQ(inCsv[node], sent.at(node)) << node.toStdString();

    dlg.item<QPushButton>(idc::kOpenPort)->click();  // Close Port
    sim.stop();
}

// A garbled or hostile adapter floods the open window with ADC replies from 1,100 short addresses
// nothing else knows and announcements of 300 new nodes: the announced nodes get their rows in
// the lists and the trends, the replies' nodes at most 1,024 trend rows, every reply its log line,
// and the log says once that no more rows are made.
TEST(TrendsE2E, AFloodOfUnknownAddressesMakesAtMost1024TrendRowsAndEveryLogLine) {
    QtTestApp();
    QTemporaryDir exeDir;
    ASSERT_TRUE(exeDir.isValid());
    SimProcess sim(QStringLiteral(PELLICOR_SIM_PATH));
    ASSERT_TRUE(sim.start({"--delay", "2"})) << sim.errorOutput().toStdString();
    QtPortProvider ports;
    RealClock clock;
    RecordingPrompts prompts;
    MainWindow dlg(Environment{&ports, &clock, &prompts, exeDir.path()});
    dlg.show();
    dlg.item<QComboBox>(idc::kComPort)->lineEdit()->setText(sim.devicePath());
    dlg.item<QPushButton>(idc::kOpenPort)->click();
    ASSERT_TRUE(WaitUntil([&] { return dlg.portOpen() && !dlg.jobRunning(); }, 20000))
        << dlg.StatusText().toStdString();
    ASSERT_TRUE(WaitUntil([&] { return dlg.session().trends().count() > 0; }));
    const int discovered = dlg.session().trends().count();
    const int routers = dlg.session().routers().rows();
    const int endDevices = dlg.session().endDevices().rows();

    QByteArray flood;
    for (int n = 0; n < 1100; ++n) {
        const std::uint8_t payload[] = {static_cast<std::uint8_t>(0x80 + (n >> 8)),
                                        static_cast<std::uint8_t>(n), 0x00, 0x05};
        const Bytes frame = BuildFrame(0x10, CMD_ADC, payload);
        flood.append(reinterpret_cast<const char*>(frame.data()),
                     static_cast<qsizetype>(frame.size()));
        if (n % 3 == 0 && n / 3 < 300) {
            const int k = n / 3;
            const std::uint8_t announce[] = {static_cast<std::uint8_t>(0x60 + (k >> 8)),
                                             static_cast<std::uint8_t>(k),
                                             static_cast<std::uint8_t>(k),
                                             static_cast<std::uint8_t>(k >> 8),
                                             0xaa,
                                             0xaa,
                                             0,
                                             0x4b,
                                             0x12,
                                             0,
                                             static_cast<std::uint8_t>(k % 2 == 0 ? 1 : 2)};
            const Bytes a = BuildFrame(0x10, CMD_NODE_ANNOUNCE, announce);
            flood.append(reinterpret_cast<const char*>(a.data()), static_cast<qsizetype>(a.size()));
        }
    }
    sim.command(QStringLiteral("raw ") + QString::fromLatin1(flood.toHex()));
    ASSERT_TRUE(sim.lastCommandOk());
    auto* log = dlg.item<QPlainTextEdit>(idc::kLog);
    ASSERT_TRUE(WaitUntil(
        [&] { return log->toPlainText().endsWith(QStringLiteral("844b P0_0 ADC value:0005")); },
        30000));
    const QString text = log->toPlainText();
    EXPECT_EQ(text.count(QStringLiteral(" P0_0 ADC value:0005")), 1100);
    EXPECT_EQ(text.count(QStringLiteral(
                  "Trends: 1024 nodes are known only from their ADC replies, the most kept; "
                  "replies from further unknown nodes are logged but get no trend row")),
              1);
    EXPECT_EQ(dlg.session().trends().count(), discovered + 300 + 1024);
    EXPECT_EQ(dlg.session().routers().rows(), routers + 150);
    EXPECT_EQ(dlg.session().endDevices().rows(), endDevices + 150);
    EXPECT_GE(dlg.session().trends().find(ShortAddress{0x61, 0x2b}), 0);
    EXPECT_EQ(dlg.session().trends().find(ShortAddress{0x84, 0x4b}), -1);
    dlg.item<QPushButton>(idc::kOpenPort)->click();  // Close Port
}

}  // namespace
}  // namespace pellicor::test
