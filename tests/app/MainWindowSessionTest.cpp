// A whole session of the main window on the virtual clock against the simulated adapter: Open
// Port discovers the network and fills both lists, then frames the adapter sends on its own reach
// the lists and the log through the event-driven receiver.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include "app/CPellicorDlg.h"
#include "app/ListRows.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "support/FakeLinkWindowTest.h"
#include "app/MainWindowFixture.h"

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

}  // namespace
}  // namespace pellicor::testing
