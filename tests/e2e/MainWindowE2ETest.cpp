// The main window end to end: the real serial port on the pseudo-terminal of pellicor-adapter-sim
// with its sample network, the real clock, the device path typed into "COM Port:".
//
// With PELLICOR_SCREENSHOT_DIR set, the window as it stands after the discovery is saved there as
// main-window.png.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <optional>
#include <string>
#include <vector>

#include "app/ListRows.h"
#include "app/MainWindow.h"
#include "link/Clock.h"
#include "link/QSerialDevice.h"
#include "support/ClickRow.h"
#include "support/ListText.h"
#include "support/QtTestApp.h"
#include "support/RecordingPrompts.h"
#include "support/SimProcess.h"
#include "ui/JobPanel.h"

namespace pellicor::test {
namespace {

TEST(MainWindowE2E, OpenPortDiscoversTheSampleNetworkThenAnnouncementsAndAdcRepliesArrive) {
    QtTestApp();
    SimProcess sim(QStringLiteral(PELLICOR_SIM_PATH));
    ASSERT_TRUE(sim.start()) << sim.errorOutput().toStdString();

    QTemporaryDir exeDir;
    ASSERT_TRUE(exeDir.isValid());
    QtPortProvider ports;
    RealClock clock;
    RecordingPrompts prompts;
    MainWindow dlg(Environment{&ports, &clock, &prompts, exeDir.path()});
    dlg.show();
    QTreeView* routers = dlg.routerList();
    QTreeView* endDevices = dlg.endDeviceList();
    auto* log = dlg.item<QPlainTextEdit>(idc::kLog);

    auto* portBox = dlg.item<QComboBox>(idc::kComPort);
    ASSERT_TRUE(portBox->isEditable());
    portBox->lineEdit()->setText(sim.devicePath());
    dlg.item<QPushButton>(idc::kOpenPort)->click();  // the discovery runs on the event loop
    // Meanwhile the window answers and its progress line follows the discovery.
    QStringList progress;
    const QString screenshots = qEnvironmentVariable("PELLICOR_SCREENSHOT_DIR");
    ASSERT_TRUE(WaitUntil(
        [&] {
            const QString line = dlg.jobPanel()->line()->text();
            if (dlg.jobRunning() && (progress.isEmpty() || progress.last() != line)) {
                progress << line;
                if (line == QLatin1String("Asking node 4 of 5") && !screenshots.isEmpty()) {
                    EXPECT_TRUE(dlg.grab().save(screenshots + "/main-window-discovery.png"));
                }
            }
            return dlg.portOpen();
        },
        20000))
        << dlg.StatusText().toStdString();
    EXPECT_EQ(progress, (QStringList{"Asking the adapter for its nodes", "Asking node 1 of 3",
                                     "Asking node 2 of 3", "Asking node 3 of 3",
                                     "Asking node 4 of 5", "Asking node 5 of 5"}));
    EXPECT_FALSE(dlg.jobPanel()->isShown());
    EXPECT_EQ(dlg.item<QPushButton>(idc::kOpenPort)->text(), "Close Port");

    ASSERT_TRUE(WaitUntil([&] { return RowCount(routers) + RowCount(endDevices) == 5; }));
    EXPECT_EQ(Rows(routers), (QStringList{"Node 2|9600|0|2b3c|00124b0001000002",
                                          "Node 1|9600|0|1a2b|00124b0001000001"}));
    EXPECT_EQ(Rows(endDevices), (QStringList{"Node 3|9600|0|5e6f|00124b0001000004",
                                             "Node 2|9600|0|3c4d|00124b0001000003",
                                             "Node 1|9600|0|796f|00124b0001020304"}));
    if (const QString dir = qEnvironmentVariable("PELLICOR_SCREENSHOT_DIR"); !dir.isEmpty()) {
        EXPECT_TRUE(dlg.grab().save(dir + QStringLiteral("/main-window.png")));
    }
    // What the discovery found, as its result: the listed nodes, then 1a2b's children.
    const std::optional<DiscoveryResult> found = dlg.session().discoveryResult();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->state, DiscoveryResult::State::Found);
    std::vector<std::string> order;
    for (const NodeEntry& entry : found->nodes)
        order.push_back(ShortAddressText(entry.shortAddress));
    EXPECT_EQ(order, (std::vector<std::string>{"1a2b", "2b3c", "796f", "3c4d", "5e6f"}));
    EXPECT_EQ(found->fillIndex, 5);
    EXPECT_EQ(found->addressList.count, 3);
    EXPECT_EQ(dlg.session().nodeTable().nodeCount, 5);

    // A node that joins later announces itself: a new row at the top of its list.
    sim.command(QStringLiteral("announce 0a0b 00124b00010000ff 2"));
    ASSERT_TRUE(sim.lastCommandOk());
    ASSERT_TRUE(WaitUntil([&] { return RowCount(endDevices) == 4; }));
    EXPECT_EQ(Rows(endDevices).first(), "Node 4|9600|0|0a0b|00124b00010000ff");

    // An ADC reply the adapter sends on its own is logged.
    sim.command(QStringLiteral("adc 3c4d 0200"));
    ASSERT_TRUE(sim.lastCommandOk());
    ASSERT_TRUE(WaitUntil([&] { return !log->toPlainText().isEmpty(); }));
    EXPECT_EQ(log->toPlainText(), "\n3c4d P0_0 ADC value:0200");

    // And the round trip the user makes: click node 796f in the End Device list, press "ADC".
    ClickRow(endDevices, 3);
    ASSERT_EQ(CellText(endDevices, 3, column::kShortAddress), "796f");
    EXPECT_EQ(SelectionMark(endDevices), 3);
    EXPECT_EQ(dlg.nodeLists().destination(), NodeList::EndDevices);
    dlg.item<QPushButton>(idc::kAdc)->click();
    ASSERT_TRUE(WaitUntil([&] { return log->document()->blockCount() == 3; }))
        << prompts.messages.join('\n').toStdString() << sim.requests().join(' ').toStdString();
    EXPECT_EQ(log->toPlainText(), "\n3c4d P0_0 ADC value:0200\n796f P0_0 ADC value:01ff");
    EXPECT_TRUE(sim.requests().contains("02004d02796f59"));
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();

    // Close Port empties both lists and the log.
    dlg.item<QPushButton>(idc::kOpenPort)->click();
    EXPECT_FALSE(dlg.portOpen());
    EXPECT_EQ(RowCount(routers) + RowCount(endDevices), 0);
    EXPECT_TRUE(log->toPlainText().isEmpty());
    sim.stop();
}

}  // namespace
}  // namespace pellicor::test
