// A whole session of the main window on the virtual clock against the simulated adapter: Open
// Port discovers the network and fills both lists, then frames the adapter sends on its own reach
// the lists and the log through the event-driven receiver.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "app/ListRows.h"
#include "app/MainWindow.h"
#include "app/MainWindowFixture.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "support/FakeLinkWindowTest.h"

namespace pellicor::testing {
namespace {

SimNode Node(ShortAddress address, std::uint8_t type, IeeeAddress ieee,
             std::vector<ShortAddress> children = {}) {
    SimNode n;
    n.shortAddress = address;
    n.deviceType = type;
    n.ieee = ieee;
    n.children = std::move(children);
    return n;
}

class MainWindowSessionTest : public test::FakeLinkWindowTest {
  protected:
    void SetUp() override {
        FakeLinkWindowTest::SetUp();
        model.addNode(Node({0x10, 0x01}, kTypeRouter, {1, 0, 0, 0, 0, 0, 0, 0x10},
                           {{0x20, 0x01}, {0x20, 0x02}}),
                      true);
        model.addNode(Node({0x10, 0x02}, kTypeRouter, {2, 0, 0, 0, 0, 0, 0, 0x10}), true);
        model.addNode(Node({0x20, 0x03}, kTypeEndDevice, {3, 0, 0, 0, 0, 0, 0, 0x20}), true);
        model.addNode(Node({0x20, 0x01}, kTypeEndDevice, {1, 0, 0, 0, 0, 0, 0, 0x20}));
        model.addNode(Node({0x20, 0x02}, kTypeEndDevice, {2, 0, 0, 0, 0, 0, 0, 0x20}));
        ports.addPort("COM1", &model);

        QFile ini(exeDir.path() + QStringLiteral("/Manager.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[2000000000000002]\r\n1=Pump 1\r\n2=19200\r\n3=1\r\n4=2\r\n");
        ini.close();

        MakeWindow();
    }

    // Lets time pass for the adapter and runs the window's queued calls.
    void Run(std::uint32_t ms) {
        ports.advance(ms);
        QCoreApplication::processEvents();
    }
};

TEST_F(MainWindowSessionTest, OpenPortFillsTheListsThenLateFramesReachListsAndLog) {
    dlg->item<QComboBox>(idc::kComPort)->setCurrentIndex(0);
    dlg->OnOpenPort();
    ASSERT_TRUE(ports.advanceUntil([&] { return !dlg->jobRunning(); }, 3600000));
    ASSERT_TRUE(dlg->portOpen());
    Run(0);  // the queued nodes-ready call

    EXPECT_EQ(Rows(dlg->routerList()), (QStringList{"Node 2|9600|0|1002|1000000000000002",
                                                    "Node 1|9600|0|1001|1000000000000001"}));
    EXPECT_EQ(Rows(dlg->endDeviceList()), (QStringList{"Pump 1|19200|1|2002|2000000000000002",
                                                       "Node 2|9600|0|2001|2000000000000001",
                                                       "Node 1|9600|0|2003|2000000000000003"}));

    // A new end device announces itself; a known one comes back with a new short address.
    const std::uint32_t now = clock.nowMs();
    model.queueAnnounce(now + 10, {0x30, 0x01}, {4, 0, 0, 0, 0, 0, 0, 0x20}, kTypeEndDevice);
    model.queueAnnounce(now + 20, {0x10, 0x09}, {1, 0, 0, 0, 0, 0, 0, 0x10}, kTypeRouter);
    model.queueAdc(now + 30, {0x20, 0x01}, {0x01, 0xff});
    model.queueNodeData(now + 40, {0x20, 0x01}, {0x0a, 0x0b, 0x0c});
    Run(100);

    EXPECT_EQ(Rows(dlg->endDeviceList()).first(), "Node 4|9600|0|3001|2000000000000004");
    EXPECT_EQ(Rows(dlg->routerList()), (QStringList{"Node 2|9600|0|1002|1000000000000002",
                                                    "Node 1|9600|0|1009|1000000000000001"}));
    EXPECT_EQ(dlg->item<QPlainTextEdit>(idc::kLog)->toPlainText(),
              "\n2001 P0_0 ADC value:01ff\n2001 Len:03 0a 0b 0c");
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// A frame is stamped when the receiver takes it off the line, not when the window gets round to
// dispatching it: a frame that waited in the queue keeps its arrival time in the saved log.
TEST_F(MainWindowSessionTest, AFrameDispatchedLaterKeepsItsArrivalTimeInTheLog) {
    dlg->item<QComboBox>(idc::kComPort)->setCurrentIndex(0);
    dlg->OnOpenPort();
    ASSERT_TRUE(ports.advanceUntil([&] { return !dlg->jobRunning(); }, 3600000));
    Run(0);
    dlg->show();
    QApplication::setActiveWindow(dlg.get());

    // 12:00:00.000 now; the reply arrives 15 ms later and waits 2 s before it is dispatched.
    clock.setWallMs(QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0)).toMSecsSinceEpoch());
    model.queueAdc(clock.nowMs() + 15, {0x20, 0x01}, {0x01, 0xff});
    ports.advance(15);
    ports.advance(2000);
    ASSERT_EQ(dlg->item<QPlainTextEdit>(idc::kLog)->toPlainText(), "") << "not dispatched yet";
    QCoreApplication::processEvents();
    ASSERT_EQ(dlg->item<QPlainTextEdit>(idc::kLog)->toPlainText(), "\n2001 P0_0 ADC value:01ff");

    // Save Log As from the log's Ctrl+S.
    prompts.saveAnswer = exeDir.filePath(QStringLiteral("saved.txt"));
    dlg->item<QPlainTextEdit>(idc::kLog)->setFocus();
    QTest::keyClick(dlg->item<QPlainTextEdit>(idc::kLog), Qt::Key_S, Qt::ControlModifier);
    QFile saved(prompts.saveAnswer);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << prompts.messages.join('\n').toStdString();
    EXPECT_EQ(saved.readAll(), "2024-05-01 12:00:00.015\t2001 P0_0 ADC value:01ff\n");
}

}  // namespace
}  // namespace pellicor::testing
