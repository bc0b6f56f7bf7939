// Open Port's discovery as the session's job, on the virtual clock: Cancel at each kind of point,
// its progress, the port lost in the middle or in a write, and a clean Open Port afterwards.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "link/Clock.h"
#include "session/AdapterSession.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "support/CoreTestApp.h"
#include "support/DiscoveryNetwork.h"
#include "support/SessionEvents.h"

namespace pellicor {
namespace {

using test::kA001;
using test::kA002;
using test::kC001Second;

// On the discovery network of support/DiscoveryNetwork.h (its timeline there).
class DiscoveryJobTest : public ::testing::Test, protected test::SessionEvents {
  protected:
    void SetUp() override {
        test::CoreTestApp();
        ASSERT_TRUE(dir.isValid());
        test::AddDiscoveryNetwork(model);
        ports.addPort("COM1", &model);
        session = std::make_unique<AdapterSession>(ports, clock, FileLocations(dir.path()));
        Record(*session);
    }

    // Open Port: the port opened at 9600 and the discovery started.
    void OpenPort() {
        ASSERT_FALSE(session->openPort("COM1", 1, 0, false).has_value());
        session->startDiscovery();
    }
    void OpenPortUntil(std::uint32_t atMs) {
        OpenPort();
        ports.advance(atMs - clock.nowMs());
    }
    // The job to its end and the queued rows; then the receiver, as Open Port starts it when
    // the discovery has ended on an open port.
    void RunJob() {
        ASSERT_TRUE(ports.advanceUntil([this] { return !session->jobRunning(); }, 3600000));
        QCoreApplication::sendPostedEvents(session.get(), QEvent::MetaCall);
        if (session->isOpen())
            session->startReceiver();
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
    QStringList Rows(NodeList list) const { return test::ModelRows(session->rows(list)); }
    int RowCount() const { return session->routers().rows() + session->endDevices().rows(); }

    QTemporaryDir dir;
    VirtualClock clock{0};
    AdapterModel model;
    FakePortProvider ports{clock};
    std::unique_ptr<AdapterSession> session;
};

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
        if (session->isOpen())
            session->closePort();
        clock.advance(10000);
        model.clearRecords();
        ends.clear();
        const std::uint32_t start = clock.nowMs();

        OpenPortUntil(start + c.cancelAtMs);
        ASSERT_TRUE(session->jobRunning());
        session->cancelJob();

        EXPECT_FALSE(session->jobRunning()) << "it stops at once";
        EXPECT_EQ(clock.nowMs(), start + c.cancelAtMs);
        EXPECT_EQ(ends, std::vector<JobEnd>{JobEnd::Cancelled});
        RunJob();
        ports.advance(10000);  // nothing more is written afterwards
        EXPECT_EQ(Requests(), c.requests);
        EXPECT_EQ(Rows(NodeList::Routers), c.routers);
        EXPECT_EQ(Rows(NodeList::EndDevices), c.endDevices);
        EXPECT_TRUE(session->isOpen());
        EXPECT_TRUE(messages.isEmpty());
    }

    // The receiver runs: a node that announces itself now is listed.
    model.queueAnnounce(clock.nowMs() + 1, {0xc0, 0x01});
    ports.advance(10);
    QCoreApplication::sendPostedEvents(session.get(), QEvent::MetaCall);
    EXPECT_EQ(Rows(NodeList::EndDevices), (QStringList{kC001Second, kA002}));
}

TEST_F(DiscoveryJobTest, ProgressSaysWhichNodeIsAskedOutOfHowMany) {
    OpenPortUntil(0);
    for (std::uint32_t at : {100u, 300u, 600u})
        ports.advance(at - clock.nowMs());
    std::vector<std::string> lines;
    for (const JobProgress& p : progress)
        lines.push_back(p.line.toStdString());
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Asking the adapter for its nodes", "Asking node 1 of 2",
                                        "Asking node 2 of 2", "Asking node 3 of 3"}));
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().done, 3);
    EXPECT_EQ(progress.back().total, 3);
    RunJob();
    EXPECT_EQ(clock.nowMs(), 938u);
    EXPECT_EQ(ends, std::vector<JobEnd>{JobEnd::Completed});
}

// The port goes away in the middle: the discovery ends at once with the one report in the status
// (no message per remaining request), nothing more is written, and after Close Port the next
// Open Port on the adapter, back again, lists every node once with its own address.
TEST_F(DiscoveryJobTest, PortLostEndsTheJobAtOnceAndTheNextOpenPortStartsClean) {
    OpenPortUntil(300);
    ASSERT_EQ(session->nodeTable().nodeCount, 2);  // a001 and a002's type
    int lost = 0;
    QObject::connect(session.get(), &AdapterSession::portLost, [&] { ++lost; });
    model.dropLine(clock.nowMs() + 1);
    ports.advance(1);

    EXPECT_FALSE(session->jobRunning());
    EXPECT_EQ(clock.nowMs(), 301u);  // at once
    EXPECT_EQ(ends, std::vector<JobEnd>{JobEnd::PortLost});
    EXPECT_EQ(lost, 1);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(statuses.count("The port COM1 was closed: the device is gone"), 1);
    EXPECT_FALSE(session->isOpen());
    ports.advance(10000);
    QCoreApplication::sendPostedEvents(session.get(), QEvent::MetaCall);
    EXPECT_EQ(RowCount(), 0);
    EXPECT_EQ(model.requests().size(), 4u) << "nothing written after the loss";

    session->closePort();  // as the window does on the loss
    EXPECT_EQ(session->nodeTable().nodeCount, 0);
    EXPECT_EQ(session->nodeTable().fillIndex, 0);
    model.restoreLine();
    ends.clear();
    OpenPort();
    RunJob();
    EXPECT_EQ(ends, std::vector<JobEnd>{JobEnd::Completed});
    EXPECT_EQ(Rows(NodeList::Routers), QStringList{kA001});
    EXPECT_EQ(Rows(NodeList::EndDevices), (QStringList{kC001Second, kA002}));
    EXPECT_EQ(session->nodeTable().nodeCount, 3);
    EXPECT_TRUE(messages.isEmpty());
}

// The port goes away just as a request is written (11 a001 @210): the failed write is the loss,
// told once by the status, with no "writefile error" beside it.
TEST_F(DiscoveryJobTest, PortLostAtAWriteIsOneReport) {
    model.dropLine(210);
    OpenPort();
    ports.advance(1000);
    EXPECT_FALSE(session->jobRunning());
    EXPECT_EQ(ends, std::vector<JobEnd>{JobEnd::PortLost});
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(statuses.count("The port COM1 was closed: the device is gone"), 1);
    EXPECT_FALSE(session->isOpen());
    EXPECT_EQ(model.requests().size(), 2u);  // 13, 15 a001
}

// The port goes away as 15 a002 is written (@216) and the window closes the port on the loss, as
// it does: the discovery's last result (a001 found) comes after that Close Port and is not
// applied, so the table stays as Close Port left it.
TEST_F(DiscoveryJobTest, AResultThatComesAfterClosePortIsNotApplied) {
    QObject::connect(session.get(), &AdapterSession::portLost, [this] { session->closePort(); });
    model.dropLine(216);
    OpenPort();
    ports.advance(1000);
    ASSERT_FALSE(session->jobRunning());
    ASSERT_EQ(model.requests().size(), 3u);  // 13, 15 a001, 11 a001
    const std::optional<DiscoveryResult> result = session->discoveryResult();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->state, DiscoveryResult::State::PortLost);
    ASSERT_EQ(result->nodes.size(), 1u);
    EXPECT_EQ(result->nodes[0].shortAddress, (ShortAddress{0xa0, 0x01}));
    EXPECT_EQ(session->nodeTable().nodeCount, 0);
    EXPECT_EQ(session->nodeTable().fillIndex, 0);
    EXPECT_EQ(session->hierarchy().nodes().size(), 0u);
}

// A discovery that has ended queues its rows; a port lost before the event loop gets to them
// drops them, so the next opening's lists hold no rows of the old one.
TEST_F(DiscoveryJobTest, RowsOfAPortLostSinceAreDropped) {
    int ready = 0;
    QObject::connect(session.get(), &AdapterSession::nodesReady, [&] { ++ready; });
    OpenPort();
    ASSERT_TRUE(ports.advanceUntil([this] { return !session->jobRunning(); }, 3600000));
    ASSERT_TRUE(session->isOpen());
    model.dropLine(clock.nowMs());
    ports.advance(1);
    ASSERT_FALSE(session->isOpen());
    QCoreApplication::sendPostedEvents(session.get(), QEvent::MetaCall);
    EXPECT_EQ(RowCount(), 0);
    EXPECT_EQ(ready, 0);
}

// The session ending while the discovery runs (the window closing) cancels it and closes the
// port; nothing of it runs afterwards.
TEST_F(DiscoveryJobTest, EndingTheSessionEndsTheJobAndThePort) {
    OpenPortUntil(300);
    const std::size_t heard = model.requests().size();
    session.reset();
    EXPECT_EQ(ports.openDevice("COM1"), nullptr);
    EXPECT_FALSE(clock.hasPendingTimers());
    ports.advance(10000);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(model.requests().size(), heard);
}

// The discovery's result as a value: what it found and how it ended, at its end and when it was
// cancelled or lost its port, and a fresh network state that applies it holds the table and the
// address list that the run left in the session's.
TEST_F(DiscoveryJobTest, TheResultHoldsWhatTheRunFoundAndAppliedGivesTheSessionsTable) {
    using State = DiscoveryResult::State;
    enum class Stop { None, Cancel, DropLine };
    struct Case {
        const char* name;
        Stop stop;
        std::uint32_t atMs;
        State state;
        std::vector<ShortAddress> nodes;
        std::int32_t fillIndex;
    };
    const ShortAddress a001{0xa0, 0x01}, a002{0xa0, 0x02}, c001{0xc0, 0x01};
    const Case cases[] = {
        {"to its end", Stop::None, 0, State::Found, {a001, a002, c001}, 3},
        {"cancelled between a node's two requests", Stop::Cancel, 100, State::Cancelled, {}, 0},
        {"cancelled in the child walk", Stop::Cancel, 600, State::Cancelled, {a001, a002}, 2},
        {"the port lost in a pause", Stop::DropLine, 300, State::PortLost, {a001}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.restoreLine();
        if (session->isOpen())
            session->closePort();
        clock.advance(10000);
        const std::uint32_t start = clock.nowMs();
        OpenPort();
        if (c.stop == Stop::None) {
            RunJob();
        } else {
            ports.advance(start + c.atMs - clock.nowMs());
            ASSERT_TRUE(session->jobRunning());
            if (c.stop == Stop::Cancel) {
                session->cancelJob();
            } else {
                model.dropLine(clock.nowMs() + 1);
                ports.advance(1);
            }
            ASSERT_FALSE(session->jobRunning());
        }

        const std::optional<DiscoveryResult> result = session->discoveryResult();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->state, c.state);
        std::vector<ShortAddress> found;
        for (const NodeEntry& entry : result->nodes) {
            found.push_back(entry.shortAddress);
            EXPECT_TRUE(entry.detailsKnown) << "only nodes whose details came";
        }
        EXPECT_EQ(found, c.nodes);
        EXPECT_EQ(result->fillIndex, c.fillIndex);
        ASSERT_EQ(result->addressList.count, 2);
        EXPECT_EQ(result->addressList.addresses[0], a001);
        EXPECT_EQ(result->addressList.addresses[1], a002);
        if (!result->nodes.empty()) {
            EXPECT_EQ(result->nodes[0].deviceType, kTypeRouter);
            EXPECT_EQ(result->nodes[0].ieee,
                      (IeeeAddress{0x01, 0xa0, 0x00, 0x00, 0x00, 0x4b, 0x12, 0x00}));
            EXPECT_EQ(result->nodes[0].childCount, 1);
            EXPECT_EQ(result->nodes[0].children[0], c001);
        }

        NetworkState fresh;
        ASSERT_TRUE(fresh.apply(*result, fresh.prepareDiscovery()));
        const NodeTable& table = session->nodeTable();
        ASSERT_EQ(fresh.table().nodeCount, table.nodeCount);
        EXPECT_EQ(fresh.table().fillIndex, table.fillIndex);
        for (int k = 0; k < table.nodeCount; ++k)
            EXPECT_EQ(fresh.table().entries[static_cast<std::size_t>(k)],
                      table.entries[static_cast<std::size_t>(k)]);
        EXPECT_EQ(fresh.addressList().count, session->addressList().count);
        EXPECT_EQ(fresh.addressList().addresses, session->addressList().addresses);
    }
}

}  // namespace
}  // namespace pellicor
