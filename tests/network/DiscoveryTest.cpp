// Discovery against the simulated adapter on the virtual clock, run by the session as Open Port
// runs it: which requests go out, when, and what the node table holds afterwards.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "network/NetworkState.h"
#include "network/NodeTable.h"
#include "session/AdapterSession.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "support/CoreTestApp.h"

namespace pellicor {
namespace {

constexpr std::uint32_t kDelay = 5;  // the simulated adapter's reply delay

// High byte first, as in the frames: 0xa001 becomes {0xa0, 0x01}.
ShortAddress Addr(std::uint16_t a) {
    return {static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)};
}
// Derives a distinct long address from each short one, low byte first: 0xa001 gives {0x01, 0xa0,
// 1, 2, 0, 0x4b, 0x12, 0}. The ieee field alone then tells whose details an entry holds.
IeeeAddress IeeeOf(std::uint16_t a) {
    return {
        static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(a >> 8), 1, 2, 0, 0x4b, 0x12, 0};
}

// The children are only what this node reports; the tests add each child to the model as a node of
// its own.
SimNode Node(std::uint16_t address, std::uint8_t type, std::vector<std::uint16_t> children = {}) {
    SimNode node(Addr(address), IeeeOf(address), type);
    for (std::uint16_t c : children)
        node.children.push_back(Addr(c));
    return node;
}

// The discovery as Open Port runs it: the session's job on its port, every reply handed to the
// session's own dispatcher (the one received frames go through), the rows made when it has found
// its nodes.
class DiscoveryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::CoreTestApp();
        ASSERT_TRUE(dir.isValid());
        model.setReplyDelay(kDelay);
        ports.addPort("COM1", &model);
        session = std::make_unique<AdapterSession>(ports, clock, FileLocations(dir.path()));
        QObject::connect(session.get(), &AdapterSession::message, [this](const SessionError& e) {
            messages.push_back(e.text.toStdString());
        });
        QObject::connect(session.get(), &AdapterSession::nodesReady, [this] { ++readyCalls; });
        QObject::connect(session.get(), &AdapterSession::jobEnded,
                         [this](JobKind, JobEnd end) { ends.push_back(end); });
        QObject::connect(session.get(), &AdapterSession::jobProgress, [this](const JobProgress& p) {
            progress.push_back(p.line.toStdString());
        });
    }

    // Opens the port (write faults, if any, apply from the opening on).
    void Open(const WriteFaults& faults = {}) {
        ports.setWriteFaults("COM1", faults);
        ASSERT_FALSE(session->openPort("COM1", 1, 0, false).has_value());
    }

    // Runs a discovery on the open port (opened first if it is not) to its end, the virtual
    // clock playing the event loop, and lets the queued rows come.
    void Run() {
        if (!session->isOpen())
            Open();
        ends.clear();
        session->startDiscovery();
        ASSERT_TRUE(ports.advanceUntil([&] { return !session->jobRunning(); }, 3600000));
        QCoreApplication::sendPostedEvents(session.get(), QEvent::MetaCall);
        ASSERT_EQ(ends, std::vector<JobEnd>{JobEnd::Completed});
    }

    // A frame from the adapter after the discovery, taken by the session's receiver.
    void Receive(std::uint8_t command, const std::vector<std::uint8_t>& payload) {
        session->startReceiver();
        model.queueFrame(clock.nowMs(), command, payload);
        ports.advance(10);
        QCoreApplication::sendPostedEvents(session.get(), QEvent::MetaCall);
    }

    FakeLink& Link() const { return *ports.openDevice("COM1"); }
    const NodeTable& Table() const { return session->nodeTable(); }
    const AddressList& Addresses() const { return session->addressList(); }

    // The requests the adapter received, as "command address @time".
    std::vector<std::string> Requests() const {
        std::vector<std::string> out;
        for (const RecordedRequest& r : model.requests()) {
            const auto p = r.payload();
            char text[32];
            // A two-byte payload is shown as a short address: 0x15 to a001 at 5 ms reads "15 a001
            // @5". The address list request has no payload and reads "13 @0".
            if (p.size() == 2) {
                std::snprintf(text, sizeof text, "%02x %02x%02x @%u", r.command(), p[0], p[1],
                              r.atMs);
            } else {
                std::snprintf(text, sizeof text, "%02x @%u", r.command(), r.atMs);
            }
            out.emplace_back(text);
        }
        return out;
    }

    std::vector<std::uint16_t> TableAddresses() const {
        std::vector<std::uint16_t> out;
        for (int i = 0; i < Table().nodeCount; ++i) {
            const auto& a = Table().entries[static_cast<std::size_t>(i)].shortAddress;
            out.push_back(static_cast<std::uint16_t>(a[0] << 8 | a[1]));
        }
        return out;
    }

    QTemporaryDir dir;
    VirtualClock clock{0};
    AdapterModel model;
    FakePortProvider ports{clock};
    std::unique_ptr<AdapterSession> session;
    std::vector<std::string> messages;
    int readyCalls = 0;
    std::vector<JobEnd> ends;
    std::vector<std::string> progress;
};

TEST_F(DiscoveryTest, EmptyAddressListEndsAtOnceWithNodesReady) {
    Run();
    EXPECT_EQ(Requests(), std::vector<std::string>{"13 @0"});
    EXPECT_EQ(Link().writes().front().bytes, (Bytes{0x02, 0x00, 0x13, 0x00, 0x13}));
    EXPECT_EQ(Addresses().count, 0);
    EXPECT_EQ(Table().nodeCount, 0);
    EXPECT_EQ(readyCalls, 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(DiscoveryTest, TwoNodesAndTwoChildrenArePacedAndStoredInDiscoveryOrder) {
    model.addNode(Node(0xa001, kTypeRouter, {0xc001, 0xc002}), true);
    model.addNode(Node(0xa002, kTypeEndDevice), true);
    model.addNode(Node(0xc001, kTypeEndDevice));
    model.addNode(Node(0xc002, kTypeRouter));
    Run();

    // Each request waits kDelay for its reply; 200 ms after 0x15 at the top level, 500 ms in the
    // child walk, 1 ms after each node.
    EXPECT_EQ(Requests(), (std::vector<std::string>{
                              "13 @0",
                              "15 a001 @5",
                              "11 a001 @210",
                              "15 a002 @216",
                              "11 a002 @421",
                              "15 c001 @427",
                              "11 c001 @932",
                              "15 c002 @938",
                              "11 c002 @1443",
                          }));
    EXPECT_EQ(clock.nowMs(), 1449u);
    EXPECT_EQ(Link().writes()[1].bytes, NodeTypeRequest(Addr(0xa001)));  // one write per request
    EXPECT_EQ(readyCalls, 1);

    ASSERT_EQ(TableAddresses(), (std::vector<std::uint16_t>{0xa001, 0xa002, 0xc001, 0xc002}));
    const std::uint8_t types[] = {kTypeRouter, kTypeEndDevice, kTypeEndDevice, kTypeRouter};
    for (std::size_t i = 0; i < 4; ++i) {
        const NodeEntry& e = Table().entries[i];
        EXPECT_EQ(e.deviceType, types[i]) << i;
        EXPECT_EQ(e.ieee,
                  IeeeOf(static_cast<std::uint16_t>(e.shortAddress[0] << 8 | e.shortAddress[1])))
            << i;
        EXPECT_TRUE(e.detailsKnown) << i;
    }
    EXPECT_EQ(Table().entries[0].childCount, 2);
    EXPECT_EQ(Table().entries[0].children[1], Addr(0xc002));
}

TEST_F(DiscoveryTest, SilentNodeGetsTwoNodeTypeRequestsAndNoNodeInfo) {
    SimNode silent = Node(0xa001, kTypeRouter);
    silent.answers = false;
    model.addNode(silent, true);
    model.addNode(Node(0xa002, kTypeRouter), true);
    Run();

    EXPECT_EQ(Requests(), (std::vector<std::string>{
                              "13 @0",
                              "15 a001 @5",
                              "15 a001 @2705",  // each wait ends after 2700 ms
                              "15 a002 @5606",
                              "11 a002 @5811",
                          }));
    EXPECT_EQ(TableAddresses(), std::vector<std::uint16_t>{0xa002});
    EXPECT_EQ(Table().entries[0].ieee, IeeeOf(0xa002));
    EXPECT_EQ(readyCalls, 1);
}

TEST_F(DiscoveryTest, NodeWithoutDetailsDoesNotShiftTheNextNodesDetails) {
    // An earlier run left details in the table's first three entries.
    for (const std::uint16_t a :
         {std::uint16_t{0xa001}, std::uint16_t{0xa002}, std::uint16_t{0xa003}}) {
        SimNode earlier = Node(a, kTypeRouter);
        earlier.ieee = IeeeOf(0xdead);
        model.addNode(earlier, true);
    }
    Run();
    ASSERT_EQ(Table().entries[2].ieee, IeeeOf(0xdead));
    session->closePort();  // Close Port, then Open Port on another network
    model.network() = SimNetwork{};
    model.setReplyDelay(kDelay);
    model.clearRecords();

    SimNode noInfo = Node(0xa001, kTypeRouter, {0xc001});
    noInfo.answersNodeInfo = false;
    model.addNode(noInfo, true);
    model.addNode(Node(0xa002, kTypeRouter, {0xc002}), true);
    model.addNode(Node(0xc001, kTypeRouter));
    model.addNode(Node(0xc002, kTypeEndDevice));
    Run();

    // The child of the node whose details never came is unknown and not asked.
    ASSERT_EQ(TableAddresses(), (std::vector<std::uint16_t>{0xa001, 0xa002, 0xc002}));
    EXPECT_FALSE(Table().entries[0].detailsKnown);
    EXPECT_EQ(Table().entries[0].ieee, IeeeAddress{});  // nothing stale shows through
    EXPECT_EQ(Table().entries[1].ieee, IeeeOf(0xa002));
    EXPECT_EQ(Table().entries[2].ieee, IeeeOf(0xc002));
    EXPECT_EQ(model.requestsWith(CMD_NODE_INFO).size(), 4u);  // a001 twice, a002, c002
}

TEST(NodeTableOps, RepliesFindTheirEntryByShortAddressOnly) {
    NodeTable table;
    // Builds a reply in the form of Frame::bytes, without start byte and check byte: 0x10,
    // command, payload length, payload.
    auto frame = [](std::uint8_t cmd, std::vector<std::uint8_t> payload) {
        Bytes bytes{0x10, cmd, static_cast<std::uint8_t>(payload.size())};
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        return bytes;
    };
    const Bytes type1 = frame(CMD_NODE_TYPE, {0x00, 0x01, kTypeRouter});
    const Bytes type2 = frame(CMD_NODE_TYPE, {0x00, 0x02, kTypeEndDevice});
    AppendNodeType(table, PayloadReader(type1));
    AppendNodeType(table, PayloadReader(type2));
    // Details of the second node while fill index still points at the first.
    const Bytes info2 =
        frame(CMD_NODE_INFO, {0x00, 0x02, 1, 2, 3, 4, 5, 6, 7, 8, 2, 0xc0, 0x01, 0xc0, 0x02});
    // Filling in order of arrival would put these details into entry 0; matching on the address 00
    // 02 puts them into entry 1.
    FillNodeInfo(table, PayloadReader(info2));
    EXPECT_FALSE(table.entries[0].detailsKnown);
    EXPECT_EQ(table.entries[1].ieee, (IeeeAddress{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(table.entries[1].children[1], Addr(0xc002));
    // A reply for no entry of this run changes nothing; a short reply reads zeros.
    const NodeTable before = table;
    FillNodeInfo(table, PayloadReader(frame(CMD_NODE_INFO, {0x77, 0x77, 9, 9, 9, 9, 9, 9, 9, 9})));
    EXPECT_EQ(before.entries, table.entries);
    // Child counts outside 1..4 store the count but no children.
    FillNodeInfo(table, PayloadReader(frame(CMD_NODE_INFO, {0x00, 0x02, 1, 2, 3, 4, 5, 6, 7, 8, 5,
                                                            0xc0, 0x01, 0xc0, 0x02})));
    EXPECT_EQ(table.entries[1].childCount, 5);
    // This slot held c001 until now, so a count outside the range also clears what an earlier
    // reply stored.
    EXPECT_EQ(table.entries[1].children[0], ShortAddress{});
}

// Within one run a node keeps one entry: a repeated type reply changes deviceType in place and
// leaves the long address and children alone.
TEST(NodeTableOps, NodeTypeReplyForAnAddressOfThisRunUpdatesItsEntry) {
    NodeTable table;
    const Bytes typeA{0x10, CMD_NODE_TYPE, 3, 0xa0, 0x01, kTypeRouter};
    const Bytes typeB{0x10, CMD_NODE_TYPE, 3, 0xb0, 0x01, kTypeEndDevice};
    const Bytes infoA{0x10, CMD_NODE_INFO, 13, 0xa0, 0x01, 1, 2, 3, 4, 5, 6, 7, 8, 1, 0xc0, 0x01};
    AppendNodeType(table, PayloadReader(typeA));
    FillNodeInfo(table, PayloadReader(infoA));
    AppendNodeType(table, PayloadReader(typeB));

    // a001 answers again, now as an end device: its entry takes the type and keeps its details.
    const Bytes typeAAgain{0x10, CMD_NODE_TYPE, 3, 0xa0, 0x01, kTypeEndDevice};
    AppendNodeType(table, PayloadReader(typeAAgain));
    ASSERT_EQ(table.nodeCount, 2);
    EXPECT_EQ(table.entries[0].shortAddress, Addr(0xa001));
    EXPECT_EQ(table.entries[0].deviceType, kTypeEndDevice);
    EXPECT_TRUE(table.entries[0].detailsKnown);
    EXPECT_EQ(table.entries[0].ieee, (IeeeAddress{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(table.entries[0].children[0], Addr(0xc001));
    EXPECT_EQ(table.entries[1].shortAddress, Addr(0xb001));

    // An entry left from an earlier run (beyond nodeCount) is no entry of this run.
    table.nodeCount = 0;
    // The order is reversed to expose a search that goes past nodeCount: it would find b001 in its
    // old slot 1 and leave the count at 0. Slots are handed out afresh, 0 to b001 and 1 to a001.
    AppendNodeType(table, PayloadReader(typeB));
    AppendNodeType(table, PayloadReader(typeA));
    EXPECT_EQ(table.nodeCount, 2);
    EXPECT_EQ(table.entries[1].shortAddress, Addr(0xa001));
    EXPECT_FALSE(table.entries[1].detailsKnown);
}

TEST_F(DiscoveryTest, ALateNodeTypeReplyLeavesOneEntryForItsNode) {
    // a001 answers each request after 2750 ms: its first command 0x15 (at 5 ms) is repeated at
    // 2705 ms and both replies come; the second is still on the line when command 0x11 waits, and
    // is taken as its answer.
    SimNode late = Node(0xa001, kTypeRouter);
    late.replyDelayMs = 2750;
    model.addNode(late, true);
    Run();

    EXPECT_EQ(Requests(), (std::vector<std::string>{
                              "13 @0",
                              "15 a001 @5",
                              "15 a001 @2705",
                              "11 a001 @2955",
                          }));
    ASSERT_EQ(Link().writes().size(), 4u);  // 0x13, 0x15 twice, 0x11
    EXPECT_EQ(Link().writes()[3].bytes, NodeInfoRequest(Addr(0xa001)));
    EXPECT_EQ(Table().nodeCount, 1);
    EXPECT_EQ(Table().entries[0].shortAddress, Addr(0xa001));
    EXPECT_EQ(readyCalls, 1);
}

TEST_F(DiscoveryTest, FiveReportedChildrenAreNeitherStoredNorAsked) {
    model.addNode(Node(0xa001, kTypeRouter, {0xc001, 0xc002, 0xc003, 0xc004, 0xc005}), true);
    for (std::uint16_t c = 0xc001; c <= 0xc005; ++c)
        model.addNode(Node(c, kTypeEndDevice));
    Run();

    EXPECT_EQ(TableAddresses(), std::vector<std::uint16_t>{0xa001});
    EXPECT_EQ(Table().entries[0].childCount, 5);
    EXPECT_EQ(Table().entries[0].children, (std::array<ShortAddress, 4>{}));
    EXPECT_EQ(model.requests().size(), 3u);  // 0x13, 0x15, 0x11
    EXPECT_EQ(readyCalls, 1);
}

TEST_F(DiscoveryTest, FailedFirstWriteShowsOneErrorAndEndsWithoutNodesReady) {
    model.addNode(Node(0xa001, kTypeRouter), true);
    Open(WriteFaults::Call(1));
    Run();
    EXPECT_EQ(messages, std::vector<std::string>{"writefile error"});
    EXPECT_TRUE(model.requests().empty());
    EXPECT_EQ(Link().writes().size(), 1u);
    EXPECT_EQ(readyCalls, 0);
    EXPECT_EQ(clock.nowMs(), 0u);
}

TEST_F(DiscoveryTest, FailedNodeWriteSkipsThatNodeAndGoesOn) {
    model.addNode(Node(0xa001, kTypeRouter), true);
    model.addNode(Node(0xa002, kTypeRouter), true);
    Open(WriteFaults::Call(2));  // 0x15 to a001
    Run();
    EXPECT_EQ(messages, std::vector<std::string>{"writefile error"});
    EXPECT_EQ(Requests(), (std::vector<std::string>{"13 @0", "15 a002 @206", "11 a002 @411"}));
    EXPECT_EQ(TableAddresses(), std::vector<std::uint16_t>{0xa002});
    EXPECT_EQ(readyCalls, 1);
}

TEST_F(DiscoveryTest, LoopsInTheReportedTreeEnd) {
    // a001 -> c001 -> {a001, c002, c001}, c002 -> {c001, a001}: each node is asked once.
    model.addNode(Node(0xa001, kTypeRouter, {0xc001}), true);
    // Names its parent, a new node and itself. Only c002 may be added; asking the others again
    // would follow the loop.
    model.addNode(Node(0xc001, kTypeRouter, {0xa001, 0xc002, 0xc001}));
    model.addNode(Node(0xc002, kTypeRouter, {0xc001, 0xa001}));
    Run();
    EXPECT_EQ(TableAddresses(), (std::vector<std::uint16_t>{0xa001, 0xc001, 0xc002}));
    EXPECT_EQ(model.requestsWith(CMD_NODE_TYPE).size(), 3u);
    EXPECT_EQ(model.requestsWith(CMD_NODE_INFO).size(), 3u);
    EXPECT_EQ(readyCalls, 1);
}

TEST_F(DiscoveryTest, MoreThanNineAddressesKeepsNine) {
    for (std::uint16_t a = 1; a <= 12; ++a)
        model.addNode(Node(a, kTypeEndDevice), true);
    Run();
    EXPECT_EQ(Addresses().count, 9);
    EXPECT_EQ(Addresses().addresses[8], Addr(9));
    EXPECT_EQ(Table().nodeCount, 9);
    EXPECT_EQ(model.requestsWith(CMD_NODE_TYPE).size(), 9u);
}

TEST_F(DiscoveryTest, WalkStopsAtTheTablesCapacity) {
    // Nine top-level routers with four children each, every child with four children of its
    // own: 9 + 36 + 144 + 576 nodes, more than the table holds.
    std::uint16_t next = 0x1000;
    std::vector<std::uint16_t> level;
    for (int i = 0; i < 9; ++i)
        level.push_back(next++);
    for (std::uint16_t a : level)
        model.network().topLevel.push_back(Addr(a));
    for (int depth = 0; depth < 4; ++depth) {
        std::vector<std::uint16_t> below;
        for (std::uint16_t a : level) {
            std::vector<std::uint16_t> kids;
            if (depth < 3) {
                for (int k = 0; k < 4; ++k)
                    kids.push_back(next++);
            }
            model.addNode(Node(a, kTypeRouter, kids));
            below.insert(below.end(), kids.begin(), kids.end());
        }
        level = below;
    }
    Run();
    EXPECT_EQ(Table().nodeCount, kNodeTableCapacity);
    EXPECT_EQ(model.requestsWith(CMD_NODE_TYPE).size(), std::size_t{kNodeTableCapacity});
    EXPECT_EQ(Table().entries[kNodeTableCapacity - 1].ieee,
              IeeeOf(static_cast<std::uint16_t>(0x1000 + kNodeTableCapacity - 1)));
    EXPECT_EQ(readyCalls, 1);

    // Replies that come when the table is full change nothing.
    const NodeTable before = Table();
    Receive(CMD_NODE_TYPE, {0x77, 0x77, kTypeRouter});
    EXPECT_EQ(Table().nodeCount, kNodeTableCapacity);
    EXPECT_EQ(before.entries, Table().entries);
}

// A discovery's result replaces the table's entries of its run, its count and fill index and the
// address list, and leaves the entries behind them; the hierarchy follows a running result only.
// A result of a run begun before a Refresh (its port closed since) is not applied.
TEST(NetworkStateApply, AResultReplacesItsRunsEntriesUnlessThePortClosedSince) {
    NetworkState state;
    std::vector<std::uint8_t> type(kFrameCapacity, 0);
    for (std::uint8_t n = 0; n < 3; ++n) {  // an earlier run: 0101 0102 0103
        const std::vector<std::uint8_t> bytes{
            kDirectionFromAdapter, CMD_NODE_TYPE, 3, 0x01, n, kTypeRouter};
        std::copy(bytes.begin(), bytes.end(), type.begin());
        state.takeReply(type, bytes.size());
    }
    state.reset();
    ASSERT_EQ(state.table().nodeCount, 0);

    NodeEntry found;
    found.shortAddress = {0xa0, 0x01};
    found.deviceType = kTypeEndDevice;
    found.detailsKnown = true;
    DiscoveryResult result;
    result.addressList.count = 1;
    result.addressList.addresses[0] = {0xa0, 0x01};
    result.nodes = {found};
    result.fillIndex = 1;

    const std::uint64_t ticket = state.prepareDiscovery();
    ASSERT_TRUE(state.apply(result, ticket));
    EXPECT_EQ(state.table().nodeCount, 1);
    EXPECT_EQ(state.table().fillIndex, 1);
    EXPECT_EQ(state.table().entries[0], found);
    EXPECT_EQ(state.table().entries[1].shortAddress, (ShortAddress{0x01, 0x01}));
    EXPECT_EQ(state.addressList().count, 1);
    EXPECT_EQ(state.hierarchy().findShort({0xa0, 0x01}) >= 0, true) << "a running result shows";

    result.state = DiscoveryResult::State::Cancelled;
    result.nodes.clear();
    result.fillIndex = 0;
    ASSERT_TRUE(state.apply(result, ticket));
    EXPECT_EQ(state.table().nodeCount, 0);
    EXPECT_GE(state.hierarchy().findShort({0xa0, 0x01}), 0) << "left to the rows";
    state.updateHierarchy();
    EXPECT_LT(state.hierarchy().findShort({0xa0, 0x01}), 0);

    result.nodes = {found};
    state.refresh();
    EXPECT_FALSE(state.apply(result, ticket));
    EXPECT_EQ(state.table().nodeCount, 0);
    EXPECT_TRUE(state.apply(result, state.prepareDiscovery()));
    EXPECT_EQ(state.table().nodeCount, 1);
}

}  // namespace
}  // namespace pellicor
