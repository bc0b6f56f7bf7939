// Open Port's discovery as the main window shows it, on the virtual clock: the job panel and its
// Cancel, Escape, the window after the port is lost, and closing the window. The job itself is
// tested on the session (tests/session/DiscoveryJobTest.cpp).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "support/DiscoveryNetwork.h"
#include "support/FakeLinkWindowTest.h"
#include "support/ListText.h"
#include "ui/JobPanel.h"

namespace pellicor {
namespace {

using test::Rows;

using test::kA001;
using test::kA002;
using test::kC001Second;

// On the discovery network of support/DiscoveryNetwork.h (its timeline there).
class DiscoveryWindowTest : public test::FakeLinkWindowTest {
  protected:
    void SetUp() override {
        FakeLinkWindowTest::SetUp();
        test::AddDiscoveryNetwork(model);
        ports.addPort("COM1", &model);
        MakeWindow().PreselectPort("COM1");
    }

    void OpenPortUntil(std::uint32_t atMs) {
        dlg->OnOpenPort();
        ports.advance(atMs - clock.nowMs());
    }
    void RunJob() {
        ASSERT_TRUE(ports.advanceUntil([this] { return !dlg->jobRunning(); }, 3600000));
        QCoreApplication::processEvents();  // the queued "nodes ready"
    }

    QString Caption() const { return dlg->item<QPushButton>(idc::kOpenPort)->text(); }
};

// Cancel on the job panel stops the discovery at once and gives the window back as an open port
// leaves it, the nodes found so far in its lists. (What goes out and what is found at each point
// is the session's, tests/session/DiscoveryJobTest.cpp.)
TEST_F(DiscoveryWindowTest, CancelGivesTheWindowBackWithThePortOpen) {
    struct Case {
        const char* name;
        std::uint32_t cancelAtMs;
        QStringList routers, endDevices;
    };
    const Case cases[] = {
        {"waiting for the address list", 3, {}, {}},
        {"in the child walk", 600, {kA001}, {kA002}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (dlg->portOpen())
            dlg->OnOpenPort();  // Close Port
        clock.advance(10000);
        const std::uint32_t start = clock.nowMs();

        OpenPortUntil(start + c.cancelAtMs);
        ASSERT_TRUE(dlg->jobRunning());
        EXPECT_TRUE(dlg->jobPanel()->isShown());
        EXPECT_FALSE(dlg->item<QWidget>(idc::kOpenPort)->isEnabled());
        dlg->jobPanel()->cancelButton()->click();

        EXPECT_FALSE(dlg->jobRunning()) << "it stops at once";
        EXPECT_FALSE(dlg->jobPanel()->isShown());
        RunJob();
        EXPECT_EQ(Rows(dlg->routerList()), c.routers);
        EXPECT_EQ(Rows(dlg->endDeviceList()), c.endDevices);
        EXPECT_TRUE(dlg->portOpen());
        EXPECT_EQ(Caption(), "Close Port");
        EXPECT_TRUE(dlg->item<QWidget>(idc::kOpenPort)->isEnabled());
        EXPECT_TRUE(dlg->item<QWidget>(idc::kDigital)->isEnabled());
        EXPECT_EQ(dlg->StatusText(), "The port opening in COM1 9600");
        EXPECT_TRUE(prompts.messages.isEmpty());
    }

    // The receiver runs: a node that announces itself now is listed.
    model.queueAnnounce(clock.nowMs() + 1, {0xc0, 0x01});
    ports.advance(10);
    QCoreApplication::processEvents();
    EXPECT_EQ(Rows(dlg->endDeviceList()), (QStringList{kC001Second, kA002}));
}

// Escape cancels the running discovery instead of ending the window.
TEST_F(DiscoveryWindowTest, EscapeCancelsTheJobNotTheWindow) {
    dlg->show();
    OpenPortUntil(300);
    dlg->reject();  // what Escape does
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->jobRunning());
    RunJob();
    EXPECT_TRUE(dlg->portOpen());
    EXPECT_EQ(Rows(dlg->routerList()), QStringList{kA001});

    dlg->reject();  // no job: Escape ends the window as before
    EXPECT_FALSE(dlg->isVisible());
}

// The job panel shows the session's progress: its line, and the bar at nodes asked of known.
TEST_F(DiscoveryWindowTest, ThePanelShowsWhichNodeIsAskedOutOfHowMany) {
    OpenPortUntil(0);
    EXPECT_EQ(dlg->jobPanel()->line()->text(), "Asking the adapter for its nodes");
    ports.advance(600);
    EXPECT_EQ(dlg->jobPanel()->line()->text(), "Asking node 3 of 3");
    EXPECT_EQ(dlg->jobPanel()->bar()->maximum(), 3);
    EXPECT_EQ(dlg->jobPanel()->bar()->value(), 3);
    RunJob();
}

// The port goes away in the middle: the discovery ends at once with the one report in the status
// line (no message box per remaining request), the window is left as Close Port leaves it, and
// the next Open Port on the adapter, back again, lists every node once.
TEST_F(DiscoveryWindowTest, PortLostLeavesTheWindowAsClosePortDoes) {
    OpenPortUntil(300);
    ASSERT_EQ(dlg->session().nodeTable().nodeCount, 2);  // a001 and a002's type
    model.dropLine(clock.nowMs() + 1);
    ports.advance(1);

    EXPECT_FALSE(dlg->jobRunning());
    EXPECT_EQ(clock.nowMs(), 301u + 50u);  // at once, then the pause after closing the port
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_EQ(dlg->StatusText(), "The port COM1 was closed: the device is gone");
    EXPECT_FALSE(dlg->portOpen());
    EXPECT_EQ(Caption(), "Open Port");
    EXPECT_TRUE(dlg->item<QWidget>(idc::kOpenPort)->isEnabled());
    EXPECT_TRUE(dlg->item<QWidget>(idc::kConfiguration)->isEnabled());
    EXPECT_FALSE(dlg->item<QWidget>(idc::kDigital)->isEnabled());
    EXPECT_EQ(dlg->session().nodeTable().nodeCount, 0);
    EXPECT_EQ(dlg->session().nodeTable().fillIndex, 0);
    ports.advance(10000);
    QCoreApplication::processEvents();
    EXPECT_EQ(RowCount(dlg->routerList()) + RowCount(dlg->endDeviceList()), 0);

    model.restoreLine();
    dlg->OnOpenPort();
    RunJob();
    EXPECT_EQ(Rows(dlg->routerList()), QStringList{kA001});
    EXPECT_EQ(Rows(dlg->endDeviceList()), (QStringList{kC001Second, kA002}));
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// The port goes away just as a request is written (11 a001 @210): the failed write is the loss,
// told once by the status line, with no "writefile error" box beside it.
TEST_F(DiscoveryWindowTest, PortLostAtAWriteIsOneReport) {
    model.dropLine(210);
    dlg->OnOpenPort();
    ports.advance(1000);
    EXPECT_FALSE(dlg->jobRunning());
    EXPECT_EQ(prompts.messages, QStringList());
    EXPECT_EQ(dlg->StatusText(), "The port COM1 was closed: the device is gone");
    EXPECT_FALSE(dlg->portOpen());
    EXPECT_EQ(model.requests().size(), 2u);  // 13, 15 a001
}

// Closing the window while the discovery runs cancels it and closes the port; nothing of it runs
// afterwards.
TEST_F(DiscoveryWindowTest, ClosingTheWindowEndsTheJobAndThePort) {
    dlg->show();
    OpenPortUntil(300);
    const std::size_t heard = model.requests().size();
    EXPECT_TRUE(dlg->close());
    EXPECT_FALSE(dlg->jobRunning());
    EXPECT_EQ(ports.openDevice("COM1"), nullptr);
    EXPECT_FALSE(clock.hasPendingTimers());
    ports.advance(10000);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.requests().size(), heard);
    EXPECT_EQ(RowCount(dlg->routerList()) + RowCount(dlg->endDeviceList()), 0);
}

}  // namespace
}  // namespace pellicor
