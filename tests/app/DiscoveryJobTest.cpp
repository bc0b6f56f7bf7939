// Open Port's discovery as a job on the main window, on the virtual clock: Cancel at each kind of
// point, the port lost in the middle, and a clean Open Port afterwards.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <cstdio>
#include <string>
#include <vector>

#include "app/CPellicorDlg.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "support/FakeLinkWindowTest.h"
#include "support/ListText.h"
#include "ui/JobPanel.h"

namespace pellicor {
namespace {

using test::Rows;

SimNode Node(std::uint16_t address, std::uint8_t type, std::vector<std::uint16_t> children = {}) {
    SimNode node({static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)},
                 {static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8), 0, 0,
                  0, 0x4b, 0x12, 0},
                 type);
    for (std::uint16_t c : children)
        node.children.push_back({static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c)});
    return node;
}

// With a reply delay of 5 ms the discovery goes: 13 @0, 15 a001 @5, 11 a001 @210,
// 15 a002 @216, 11 a002 @421, 15 c001 @427, 11 c001 @932, and ends at 938.
class DiscoveryJobTest : public test::FakeLinkWindowTest {
  protected:
    void SetUp() override {
        FakeLinkWindowTest::SetUp();
        model.setReplyDelay(5);
        model.addNode(Node(0xa001, kTypeRouter, {0xc001}), true);
        model.addNode(Node(0xa002, kTypeEndDevice), true);
        model.addNode(Node(0xc001, kTypeEndDevice));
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

    // The requests the adapter heard, as "command address".
    std::vector<std::string> Requests() const {
        std::vector<std::string> out;
        for (const RecordedRequest& r : model.requests()) {
            const auto p = r.payload();
            char text[16];
            if (p.size() == 2) {
                std::snprintf(text, sizeof text, "%02x %02x%02x", r.command(), p[0], p[1]);
            } else {
                std::snprintf(text, sizeof text, "%02x", r.command());
            }
            out.emplace_back(text);
        }
        return out;
    }
    QString Caption() const { return dlg->item<QPushButton>(idc::kOpenPort)->text(); }
};

const QString kA001 = "Node 1|9600|0|a001|00124b000000a001";
const QString kA002 = "Node 1|9600|0|a002|00124b000000a002";
const QString kC001Second = "Node 2|9600|0|c001|00124b000000c001";

// Cancel stops the discovery after the write in progress; the nodes whose type and details both
// came are listed, a node caught between its two requests is not, and the port stays open.
TEST_F(DiscoveryJobTest, CancelKeepsTheNodesFoundSoFarAndThePortOpen) {
    struct Case {
        const char* name;
        std::uint32_t cancelAtMs;
        std::vector<std::string> requests;
        QStringList routers, endDevices;
    };
    const Case cases[] = {
        {"waiting for the address list", 3, {"13"}, {}, {}},
        {"between a node's two requests", 100, {"13", "15 a001"}, {}, {}},
        {"waiting for a node's details", 212, {"13", "15 a001", "11 a001"}, {}, {}},
        {"between nodes", 216, {"13", "15 a001", "11 a001", "15 a002"}, {kA001}, {}},
        {"in the child walk",
         600,
         {"13", "15 a001", "11 a001", "15 a002", "11 a002", "15 c001"},
         {kA001},
         {kA002}},
        {"waiting for the last reply",
         934,
         {"13", "15 a001", "11 a001", "15 a002", "11 a002", "15 c001", "11 c001"},
         {kA001},
         {kA002}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (dlg->portOpen())
            dlg->OnOpenPort();  // Close Port
        clock.advance(10000);
        model.clearRecords();
        const std::uint32_t start = clock.nowMs();

        OpenPortUntil(start + c.cancelAtMs);
        ASSERT_TRUE(dlg->jobRunning());
        EXPECT_TRUE(dlg->jobPanel()->isShown());
        EXPECT_FALSE(dlg->item<QWidget>(idc::kOpenPort)->isEnabled());
        dlg->jobPanel()->cancelButton()->click();

        EXPECT_FALSE(dlg->jobRunning()) << "it stops at once";
        EXPECT_EQ(clock.nowMs(), start + c.cancelAtMs);
        EXPECT_FALSE(dlg->jobPanel()->isShown());
        RunJob();
        ports.advance(10000);  // nothing more is written afterwards
        EXPECT_EQ(Requests(), c.requests);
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
TEST_F(DiscoveryJobTest, EscapeCancelsTheJobNotTheWindow) {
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

TEST_F(DiscoveryJobTest, ProgressSaysWhichNodeIsAskedOutOfHowMany) {
    QStringList lines;
    OpenPortUntil(0);
    lines << dlg->jobPanel()->line()->text();
    for (std::uint32_t at : {100u, 300u, 600u}) {
        ports.advance(at - clock.nowMs());
        lines << dlg->jobPanel()->line()->text();
    }
    EXPECT_EQ(lines, (QStringList{"Asking the adapter for its nodes", "Asking node 1 of 2",
                                  "Asking node 2 of 2", "Asking node 3 of 3"}));
    EXPECT_EQ(dlg->jobPanel()->bar()->maximum(), 3);
    EXPECT_EQ(dlg->jobPanel()->bar()->value(), 3);
    RunJob();
    EXPECT_EQ(clock.nowMs(), 938u);
}

// The port goes away in the middle: the discovery ends at once with the one report in the status
// line (no message box per remaining request), the window is left as Close Port leaves it, and
// the next Open Port on the adapter, back again, lists every node once with its own address.
TEST_F(DiscoveryJobTest, PortLostEndsTheJobAtOnceAndTheNextOpenPortStartsClean) {
    OpenPortUntil(300);
    ASSERT_EQ(dlg->nodeTable().nodeCount, 2);  // a001 and a002's type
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
    EXPECT_EQ(dlg->nodeTable().nodeCount, 0);
    EXPECT_EQ(dlg->nodeTable().fillIndex, 0);
    ports.advance(10000);
    QCoreApplication::processEvents();
    EXPECT_EQ(RowCount(dlg->routerList()) + RowCount(dlg->endDeviceList()), 0);
    EXPECT_EQ(model.requests().size(), 4u) << "nothing written after the loss";

    model.restoreLine();
    dlg->OnOpenPort();
    RunJob();
    EXPECT_EQ(Rows(dlg->routerList()), QStringList{kA001});
    EXPECT_EQ(Rows(dlg->endDeviceList()), (QStringList{kC001Second, kA002}));
    EXPECT_EQ(dlg->nodeTable().nodeCount, 3);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// The port goes away just as a request is written (11 a001 @210): the failed write is the loss,
// told once by the status line, with no "writefile error" box beside it.
TEST_F(DiscoveryJobTest, PortLostAtAWriteIsOneReport) {
    model.dropLine(210);
    dlg->OnOpenPort();
    ports.advance(1000);
    EXPECT_FALSE(dlg->jobRunning());
    EXPECT_EQ(prompts.messages, QStringList());
    EXPECT_EQ(dlg->StatusText(), "The port COM1 was closed: the device is gone");
    EXPECT_FALSE(dlg->portOpen());
    EXPECT_EQ(model.requests().size(), 2u);  // 13, 15 a001
}

// A discovery that has ended queues "nodes ready"; a port lost before the window gets to it drops
// it, so the next opening's lists hold no rows of the old one.
TEST_F(DiscoveryJobTest, NodesReadyOfAPortLostSinceIsDropped) {
    dlg->OnOpenPort();
    ASSERT_TRUE(ports.advanceUntil([this] { return !dlg->jobRunning(); }, 3600000));
    ASSERT_TRUE(dlg->portOpen());
    model.dropLine(clock.nowMs());
    ports.advance(1);
    ASSERT_FALSE(dlg->portOpen());
    QCoreApplication::processEvents();
    EXPECT_EQ(RowCount(dlg->routerList()) + RowCount(dlg->endDeviceList()), 0);
}

// Closing the window while the discovery runs cancels it and closes the port; nothing of it runs
// afterwards.
TEST_F(DiscoveryJobTest, ClosingTheWindowEndsTheJobAndThePort) {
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
