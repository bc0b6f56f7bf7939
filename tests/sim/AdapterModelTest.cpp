/*
 * Drives the simulated adapter directly with bytes and explicit millisecond times, so no clock,
 * port or event loop takes part. Most tests build a model from SmallNetwork, hand it a request
 * frame through receive and collect what has fallen due with takeBytesDueBy, comparing it with a
 * frame whose payload is spelled out byte by byte. Output waits in the model until its due time
 * and is gone once taken, so the order of receive, take and tick calls matters and times within a
 * test do not run backwards. Other tests look at what the model recorded: requests, raw writes,
 * file chunks and its own settings.
 */
#include "sim/AdapterModel.h"

#include <gtest/gtest.h>

#include <functional>

#include "link/Frame.h"
#include "protocol/Commands.h"

namespace pellicor {
namespace {

using B = std::vector<std::uint8_t>;

// The request payloads below repeat these addresses as raw bytes (0x79, 0x6f for kEnd), so a
// changed address must be changed there too.
constexpr ShortAddress kRouter{0x1a, 0x2b};
constexpr ShortAddress kEnd{0x79, 0x6f};
constexpr ShortAddress kSilent{0x55, 0x55};
constexpr ShortAddress kNoInfo{0x66, 0x66};

// Four nodes, of which only kRouter and kEnd are in the address list; the other two can still be
// asked by address. The order of net.nodes matters, because the wave test reaches kEnd as
// nodes[1].
SimNetwork SmallNetwork() {
    SimNetwork net;
    net.identity.ieee = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    net.identity.panId = 0x1234;
    net.identity.channelMask = 0x00000800;
    net.identity.deviceType = kTypeCoordinator;
    net.topLevel = {kRouter, kEnd};
    SimNode router{kRouter, {0x04, 0x03, 0x02, 0x01, 0x00, 0x4B, 0x12, 0x00}, kTypeRouter};
    router.children = {kEnd, kRouter};  // a loop back to itself
    SimNode end{kEnd, {0x0f, 0, 0, 0, 0, 0, 0, 0}, kTypeEndDevice};
    end.adc = {0x01, 0xff};
    SimNode silent{kSilent, {}, kTypeRouter};
    silent.answers = false;
    SimNode noInfo{kNoInfo, {}, kTypeEndDevice};
    // Unlike kSilent, this node does answer a node type request; only its node info request stays
    // without a reply.
    noInfo.answersNodeInfo = false;
    net.nodes = {router, end, silent, noInfo};
    net.replyDelayMs = 5;
    return net;
}

B Request(std::uint8_t command, const B& payload = {}) {
    return BuildRequest(command, payload);
}

B Reply(std::uint8_t command, const B& payload) {
    return BuildFrame(kDirectionFromAdapter, command, payload);
}

// Sends a request at time t and takes what the adapter has sent by t + 100 ms.
B Exchange(AdapterModel& model, const B& request, std::uint32_t t = 1000) {
    // With the network's delay of 5 ms, a reply to a request at 1000 is due at 1005, well inside
    // the window that ends at 1100. An empty result therefore means that no reply came, not that
    // it was still waiting.
    model.receive(request, t);
    return model.takeBytesDueBy(t + 100);
}

TEST(AdapterModel, AnswersEachRequestWithItsReplyLayout) {
    struct Case {
        const char* what;
        B request;
        B reply;
    };
    // An empty reply means that the adapter stays quiet. The identity payload mixes byte orders:
    // the PAN ID 0x1234 goes low byte first as 0x34, 0x12, while the channel mask 0x00000800 goes
    // high byte first as 0, 0, 0x08, 0.
    const Case cases[] = {
        {"address list", Request(CMD_ADDRESS_LIST),
         Reply(CMD_ADDRESS_LIST, {2, 0x1a, 0x2b, 0x79, 0x6f})},
        {"node type", Request(CMD_NODE_TYPE, {0x79, 0x6f}),
         Reply(CMD_NODE_TYPE, {0x79, 0x6f, kTypeEndDevice})},
        {"node info with children", Request(CMD_NODE_INFO, {0x1a, 0x2b}),
         Reply(CMD_NODE_INFO, {0x1a, 0x2b, 0x04, 0x03, 0x02, 0x01, 0x00, 0x4B, 0x12, 0x00, 2, 0x79,
                               0x6f, 0x1a, 0x2b})},
        {"adc", Request(CMD_ADC, {0x79, 0x6f}), Reply(CMD_ADC, {0x79, 0x6f, 0x01, 0xff})},
        {"set serial of a node", Request(CMD_SET_SERIAL, {0x79, 0x6f, 1, 0, 0}),
         Reply(CMD_SET_SERIAL, {'O', 'K'})},
        {"identity", Request(CMD_IDENTIFY),
         Reply(CMD_IDENTIFY, {1, 2, 3, 4, 5, 6, 7, 8, 0x34, 0x12, 0, 0, 0x08, 0, 0})},
        {"silent node", Request(CMD_NODE_TYPE, {0x55, 0x55}), {}},
        {"unknown node", Request(CMD_ADC, {0x99, 0x99}), {}},
        {"type without info: type", Request(CMD_NODE_TYPE, {0x66, 0x66}),
         Reply(CMD_NODE_TYPE, {0x66, 0x66, kTypeEndDevice})},
        {"type without info: info", Request(CMD_NODE_INFO, {0x66, 0x66}), {}},
        {"digital", Request(CMD_DIGITAL, {0x79, 0x6f}), {}},
        {"option", Request(CMD_ADD_SHORT_ADDRESS, {1}), {}},
        {"pan id", Request(CMD_SET_PAN_ID, {0xab, 0xcd}), {}},
    };
    for (const auto& c : cases) {
        AdapterModel model(SmallNetwork());
        EXPECT_EQ(Exchange(model, c.request), c.reply) << c.what;
        // Requests that get no reply are recorded as well, so this holds for the silent and
        // unknown nodes too.
        ASSERT_EQ(model.requests().size(), 1u) << c.what;
        EXPECT_EQ(model.requests()[0].bytes, c.request) << c.what;
    }
    // Four bytes come before the payload (start, direction, command, length) and one check byte
    // after it, so 15 payload bytes make a frame of 20. The index arithmetic in the later tests
    // rests on this.
    EXPECT_EQ(Reply(CMD_IDENTIFY, B(15, 0)).size(), 20u);
}

// A node with a wave answers each ADC request with the wave's value at the request's time (steps:
// the next value of its list), in the reply's two value bytes.
TEST(AdapterModel, AdcRepliesFollowTheNodesWave) {
    struct Case {
        const char* what;
        SimWave wave;
        std::vector<std::uint32_t> at;
        std::vector<std::uint16_t> values;
    };
    using Shape = SimWave::Shape;
    // The wave fields are shape, low, high, period in ms and the list of steps. The sawtooth pins
    // down the rounding: at 999 of 1000 ms it stands at 100 + 100 * 0.999 = 199.9, which is sent
    // as 200, and at 1000 it is back at 100.
    const Case cases[] = {
        {"sine: low at 0, middle at a quarter, high at a half",
         {Shape::Sine, 0x0100, 0x0300, 60000, {}},
         {0, 15000, 30000, 45000, 60000, 75000},
         {0x0100, 0x0200, 0x0300, 0x0200, 0x0100, 0x0200}},
        {"triangle",
         {Shape::Triangle, 0, 1000, 10000, {}},
         {0, 2500, 5000, 7500, 10000},
         {0, 500, 1000, 500, 0}},
        {"sawtooth",
         {Shape::Sawtooth, 100, 200, 1000, {}},
         {0, 500, 999, 1000},
         {100, 150, 200, 100}},
        {"square", {Shape::Square, 1, 2, 1000, {}}, {0, 499, 500, 999, 1000}, {1, 1, 2, 2, 1}},
        {"steps, one value a reply, then again from the first",
         {Shape::Steps, 0, 0, 0, {7, 8, 9}},
         {0, 0, 5000, 5000},
         {7, 8, 9, 7}},
    };
    for (const auto& c : cases) {
        SimNetwork net = SmallNetwork();
        net.nodes[1].wave = c.wave;
        // One model serves all the times of a case, because the position in a list of steps moves
        // on with each reply: two requests at the same time 0 get 7 and then 8.
        AdapterModel model(net);
        std::vector<std::uint16_t> values;
        for (const std::uint32_t t : c.at) {
            const B reply = Exchange(model, Request(CMD_ADC, {0x79, 0x6f}), t);
            ASSERT_EQ(reply.size(), 9u) << c.what;
            EXPECT_EQ((B{reply[4], reply[5]}), (B{0x79, 0x6f})) << c.what;
            // The value goes high byte first after the two address bytes, so 0x03, 0x00 reads as
            // 0x0300.
            values.push_back(static_cast<std::uint16_t>(reply[6] << 8 | reply[7]));
        }
        EXPECT_EQ(values, c.values) << c.what;
    }
}

// The due time is inclusive: a request at 100 with a delay of 40 yields nothing at 139 and all 10
// bytes at 140. pendingBytesDueBy only counts, so the bytes are still there for the take that
// follows.
TEST(AdapterModel, ReplyFallsDueAfterTheDelayNotBefore) {
    AdapterModel model(SmallNetwork());
    model.setReplyDelay(40);
    model.receive(Request(CMD_ADDRESS_LIST), 100);
    EXPECT_EQ(model.nextDueMs(), 140u);
    EXPECT_EQ(model.pendingBytesDueBy(139), 0u);
    EXPECT_TRUE(model.takeBytesDueBy(139).empty());
    EXPECT_EQ(model.pendingBytesDueBy(140), 10u);
    EXPECT_EQ(model.takeBytesDueBy(140).size(), 10u);
    EXPECT_FALSE(model.nextDueMs());

    // A node's own delay wins over the model's.
    model.findNode(kEnd)->replyDelayMs = 2699;
    // The model's delay of 40 is still set and would give 1040; the node's 2699 gives 3699
    // instead.
    model.receive(Request(CMD_ADC, {0x79, 0x6f}), 1000);
    EXPECT_EQ(model.nextDueMs(), 3699u);
}

// Twelve addresses need a payload of 1 + 12 * 2 = 25 bytes, so the length byte is 25 and the count
// byte 12. With addressListCount set, only the count byte changes; the length and the addresses
// still follow the real list.
TEST(AdapterModel, AddressListCountAsConfiguredAboveNine) {
    SimNetwork net;
    for (std::uint8_t i = 0; i < 12; ++i) {
        net.topLevel.push_back({0x10, i});
    }
    AdapterModel model(net);
    B reply = Exchange(model, Request(CMD_ADDRESS_LIST));
    ASSERT_EQ(reply.size(), 5u + 1 + 24);
    EXPECT_EQ(reply[3], 25);
    EXPECT_EQ(reply[4], 12);

    model.network().addressListCount = 200;  // a count that claims more than the list holds
    reply = Exchange(model, Request(CMD_ADDRESS_LIST));
    EXPECT_EQ(reply[4], 200);
    EXPECT_EQ(reply.size(), 5u + 1 + 24);
}

TEST(AdapterModel, ManyChildrenAreAllReported) {
    AdapterModel model(SmallNetwork());
    // findNode points at the model's own node, so the children changed here show in the next
    // reply.
    SimNode* router = model.findNode(kRouter);
    router->children.clear();
    for (std::uint8_t i = 0; i < 6; ++i) {
        router->children.push_back({0x20, i});
    }
    const B reply = Exchange(model, Request(CMD_NODE_INFO, {0x1a, 0x2b}));
    // The payload starts with 2 address bytes, 8 IEEE bytes and the child count, 11 in all, and
    // each child adds 2. The sixth child thus begins at offset 11 + 5 * 2 = 21 of the payload,
    // which is 4 + 11 + 10 in the frame.
    ASSERT_EQ(reply.size(), 5u + 11 + 12);
    EXPECT_EQ(reply[4 + 10], 6);
    EXPECT_EQ(reply[4 + 11 + 10], 0x20);
    EXPECT_EQ(reply[4 + 11 + 11], 5);
}

TEST(AdapterModel, RequestsSplitAcrossWritesAndNoiseBetweenThem) {
    AdapterModel model(SmallNetwork());
    const B request = Request(CMD_NODE_TYPE, {0x79, 0x6f});
    model.receive({0xff, 0x02, 0x10, 0x33}, 10);  // noise and a frame in the wrong direction
    for (std::size_t i = 0; i < request.size(); ++i) {
        model.receive({request[i]}, static_cast<std::uint32_t>(20 + i));
    }
    ASSERT_EQ(model.requests().size(), 1u);
    // A request counts as arrived with its last byte: seven bytes written at 20 to 26 give 26, and
    // the reply is due 5 ms later at 31.
    EXPECT_EQ(model.requests()[0].atMs, 26u);
    EXPECT_EQ(model.takeBytesDueBy(31), Reply(CMD_NODE_TYPE, {0x79, 0x6f, 2}));
    // Received writes are kept one by one, heard as a request or not: the noise write plus seven
    // single bytes.
    EXPECT_EQ(model.received().size(), 8u);
}

TEST(AdapterModel, WrongCheckByteIsRecordedAndIgnored) {
    AdapterModel model(SmallNetwork());
    B request = Request(CMD_ADDRESS_LIST);
    // Flipping one bit is enough to spoil the check byte; the request is still recorded, marked by
    // checkOk.
    request.back() ^= 0x01;
    EXPECT_TRUE(Exchange(model, request).empty());
    ASSERT_EQ(model.requests().size(), 1u);
    EXPECT_FALSE(model.requests()[0].checkOk);
}

TEST(AdapterModel, HearsOnlyAtItsOwnSerialSettings) {
    SimNetwork net = SmallNetwork();
    net.serial = {3, 2};  // 38400, "8,E,1"
    AdapterModel model(net);
    model.setLine({9600, Parity::None, StopBits::One});
    EXPECT_TRUE(Exchange(model, Request(CMD_IDENTIFY)).empty());
    EXPECT_TRUE(model.requests().empty());
    // The write is kept in the record although no request came of it, and heard tells the two
    // situations apart.
    EXPECT_FALSE(model.received().back().heard);

    // Speed and parity now match and only the stop bits differ, which is still enough for the
    // adapter to hear nothing.
    model.setLine({38400, Parity::Even, StopBits::Two});
    EXPECT_TRUE(Exchange(model, Request(CMD_IDENTIFY)).empty());

    // Half a frame heard at the right settings is lost when garbage comes in between.
    model.setLine({38400, Parity::Even, StopBits::One});
    // Put together, the three writes spell 02 00 13 00 13, a complete frame without payload, but
    // its middle byte comes at the wrong speed.
    model.receive({0x02, 0x00}, 2000);
    model.setLine({9600, Parity::Even, StopBits::One});
    model.receive({0x13}, 2001);
    model.setLine({38400, Parity::Even, StopBits::One});
    model.receive({0x00, 0x13}, 2002);
    EXPECT_TRUE(model.takeBytesDueBy(3000).empty());

    // Also shows that no half frame is left over: 02 00 joined to 00 13 would be a header
    // announcing 19 payload bytes, and this request would vanish into them.
    EXPECT_EQ(Exchange(model, Request(CMD_IDENTIFY), 4000).size(), 20u);
}

// Address 0, 0 means the adapter itself. The new settings take hold only once the OK has been
// taken, since the host still listens at the old ones; from then on the adapter is deaf until the
// host's line follows.
TEST(AdapterModel, SetSerialOfTheAdapterSwitchesAfterItsReply) {
    AdapterModel model(SmallNetwork());  // 9600, "8,N,1"
    model.setLine(LineStateFor({1, 0}));
    // 115200, flow on, "8,O,2" sent as index + 1.
    model.receive(Request(CMD_SET_SERIAL, {0, 0, 5, 1, 6}), 100);
    EXPECT_EQ(model.serial(), (AdapterSerial{1, 0}));  // the reply still goes at the old ones
    EXPECT_EQ(model.takeBytesDueBy(105), Reply(CMD_SET_SERIAL, {'O', 'K'}));
    EXPECT_EQ(model.serial(), (AdapterSerial{5, 5}));
    EXPECT_TRUE(Exchange(model, Request(CMD_IDENTIFY), 200).empty());
    model.setLine({115200, Parity::Odd, StopBits::Two});
    EXPECT_EQ(Exchange(model, Request(CMD_IDENTIFY), 300).size(), 20u);

    // Codes outside the tables leave that setting alone.
    model.receive(Request(CMD_SET_SERIAL, {0, 0, 9, 0, 0}), 400);
    model.tick(500);
    EXPECT_EQ(model.serial(), (AdapterSerial{5, 5}));
}

TEST(AdapterModel, PanIdAndChannelChangesShowInTheIdentity) {
    AdapterModel model(SmallNetwork());
    model.receive(Request(CMD_SET_PAN_ID, {0xab, 0xcd}), 10);
    model.receive(Request(CMD_SET_CHANNEL_MASK, {0x04, 0x00, 0x00, 0x00}), 20);
    model.receive(Request(CMD_ADD_SHORT_ADDRESS, {1}), 30);
    EXPECT_EQ(model.network().identity.panId, 0xabcd);
    EXPECT_EQ(model.network().identity.channelMask, 0x04000000u);
    EXPECT_EQ(model.addShortAddressOption(), 1);
    // None of the three changes gets a reply of its own, so the 20 bytes here are the identity
    // alone. The PAN ID was sent high byte first but comes back low byte first, at payload offset
    // 8; the mask keeps its high byte first.
    const B identity = Exchange(model, Request(CMD_IDENTIFY), 40);
    ASSERT_EQ(identity.size(), 20u);
    EXPECT_EQ((B{identity[12], identity[13]}), (B{0xcd, 0xab}));
    EXPECT_EQ((B{identity[14], identity[15], identity[16], identity[17]}), (B{4, 0, 0, 0}));
}

// The pause is measured from the latest chunk, not from the request: 427 to 1427 is 1000 ms and
// continues the file, 1427 to 2428 is 1001 ms and ends it. The write that comes too late is itself
// read as a request again.
TEST(AdapterModel, FileBytesFollowTheRequestUntilAPauseOfMoreThanASecond) {
    AdapterModel model(SmallNetwork());
    model.receive(Request(CMD_FILE_SEND, {0x79, 0x6f}), 0);
    // Framed-looking bytes inside a file are file data, not requests.
    const B chunk1(50, 'a');
    const B chunk2 = Request(CMD_ADDRESS_LIST);
    model.receive(chunk1, 50);
    model.receive(chunk2, 427);
    model.receive({'z'}, 1427);  // exactly 1000 ms later: still the file
    EXPECT_TRUE(model.receivingFile());
    EXPECT_FALSE(model.hasPendingOutput());
    model.receive(Request(CMD_ADDRESS_LIST), 2428);  // 1001 ms: the file has ended
    EXPECT_FALSE(model.receivingFile());
    EXPECT_TRUE(model.hasPendingOutput());

    ASSERT_EQ(model.files().size(), 1u);
    const ReceivedFile& file = model.files()[0];
    EXPECT_TRUE(file.complete);
    EXPECT_EQ(file.node, kEnd);
    ASSERT_EQ(file.chunks.size(), 3u);
    EXPECT_EQ(file.chunks[1].atMs, 427u);
    B expected = chunk1;
    expected.insert(expected.end(), chunk2.begin(), chunk2.end());
    expected.push_back('z');
    EXPECT_EQ(model.fileBytesFor(kEnd), expected);
    EXPECT_EQ(model.requestsWith(CMD_ADDRESS_LIST).size(), 1u);
}

// Whatever follows the request's check byte in the same write is already file data. With no
// further write to reveal the pause, tick is what closes the file, at 1001 ms after its last byte.
TEST(AdapterModel, FileInTheSameWriteAsItsRequestAndEndingByTick) {
    AdapterModel model(SmallNetwork());
    B bytes = Request(CMD_FILE_SEND, {0x79, 0x6f});
    bytes.insert(bytes.end(), {'h', 'i'});
    model.receive(bytes, 0);
    EXPECT_EQ(model.fileBytesFor(kEnd), (B{'h', 'i'}));
    model.tick(1001);
    EXPECT_FALSE(model.receivingFile());
    EXPECT_TRUE(model.files()[0].complete);
}

// Frames are queued out of order on purpose. They leave by due time, and those due at the same
// time keep the order of queueing: node data before ADC at 200, the file block before the serial
// reply at 300.
TEST(AdapterModel, UnsolicitedFramesGoOutInTimeOrder) {
    AdapterModel model(SmallNetwork());
    model.queueFileBlock(300, 1, {'H', 'i'});
    model.queueAnnounce(100, kEnd);
    model.queueNodeData(200, kEnd, {0xaa, 0xbb});
    model.queueAdc(200, kRouter, {0x12, 0x34});
    model.queueSetSerialReply(300, 'O', 'K');
    model.queueRaw(400, {0xde, 0xad});
    model.queueAnnounce(500, {0x99, 0x99});  // not in the network: nothing

    EXPECT_EQ(model.nextDueMs(), 100u);
    EXPECT_EQ(model.takeBytesDueBy(100),
              Reply(CMD_NODE_ANNOUNCE, {0x79, 0x6f, 0x0f, 0, 0, 0, 0, 0, 0, 0, kTypeEndDevice}));
    // The data bytes are preceded by their count, here 2, which queueNodeData adds.
    B expected = Reply(CMD_NODE_DATA, {0x79, 0x6f, 2, 0xaa, 0xbb});
    const B adc = Reply(CMD_ADC, {0x1a, 0x2b, 0x12, 0x34});
    expected.insert(expected.end(), adc.begin(), adc.end());
    EXPECT_EQ(model.takeBytesDueBy(250), expected);
    expected = Reply(CMD_FILE_DATA, {0, 0, 1, 'H', 'i'});
    const B serial = Reply(CMD_SET_SERIAL, {'O', 'K'});
    expected.insert(expected.end(), serial.begin(), serial.end());
    expected.insert(expected.end(), {0xde, 0xad});
    EXPECT_EQ(model.takeBytesDueBy(1000), expected);
    EXPECT_FALSE(model.hasPendingOutput());
}

TEST(AdapterModel, ReplyFaults) {
    const B good = Reply(CMD_ADDRESS_LIST, {2, 0x1a, 0x2b, 0x79, 0x6f});
    struct Case {
        const char* what;
        std::function<void(ReplyFaults&)> set;
        B expected;
    };
    B badCheck = good;
    badCheck.back() = static_cast<std::uint8_t>(~badCheck.back());
    B oversized = good;
    // Only the length byte is replaced; the check byte stays the one computed for the true length.
    oversized[3] = 0xf0;
    B garbage{0x55, 0x02, 0x07};
    garbage.insert(garbage.end(), good.begin(), good.end());
    // The garbage contains 0x02, the value that starts a frame, so a reader may take it for a
    // start. Truncating to 6 leaves the four header bytes, the count and half of the first
    // address.
    const Case cases[] = {
        {"wrong check byte", [](ReplyFaults& f) { f.wrongCheckByte = true; }, badCheck},
        {"truncated", [](ReplyFaults& f) { f.truncateTo = 6; }, B(good.begin(), good.begin() + 6)},
        {"oversized length", [](ReplyFaults& f) { f.lengthOverride = 0xf0; }, oversized},
        {"garbage before",
         [](ReplyFaults& f) {
             f.garbageBefore = {0x55, 0x02, 0x07};
         },
         garbage},
    };
    for (const auto& c : cases) {
        AdapterModel model(SmallNetwork());
        c.set(model.faults());
        EXPECT_EQ(Exchange(model, Request(CMD_ADDRESS_LIST)), c.expected) << c.what;
    }

    // Limited to a number of replies; explicitly queued frames are never touched.
    AdapterModel model(SmallNetwork());
    model.faults().truncateTo = 3;
    model.faults().count = 1;
    // This queued frame goes out whole and does not use up the count of 1, so the fault is left
    // for the first reply after it; the second reply is whole again.
    model.queueAdc(0, kEnd, {1, 2});
    EXPECT_EQ(model.takeBytesDueBy(0), Reply(CMD_ADC, {0x79, 0x6f, 1, 2}));
    EXPECT_EQ(Exchange(model, Request(CMD_ADDRESS_LIST), 10), B(good.begin(), good.begin() + 3));
    EXPECT_EQ(Exchange(model, Request(CMD_ADDRESS_LIST), 20), good);
}

TEST(AdapterModel, LineThatGoesAwayHearsAndSendsNothing) {
    AdapterModel model(SmallNetwork());
    model.receive(Request(CMD_ADDRESS_LIST), 0);  // reply due at 5
    // The line goes at the very millisecond the reply is due, and the reply is lost: from the drop
    // time on nothing is sent.
    model.dropLine(5);
    EXPECT_FALSE(model.lineGone(4));
    EXPECT_TRUE(model.lineGone(5));
    EXPECT_FALSE(model.nextDueMs());
    EXPECT_TRUE(model.takeBytesDueBy(100).empty());
    model.receive(Request(CMD_ADDRESS_LIST), 100);
    // Still 1, from the request at 0; the one at 100 was not heard.
    EXPECT_EQ(model.requests().size(), 1u);
    // Plugged in again it starts fresh: what it was about to send is gone, it answers anew.
    model.restoreLine();
    EXPECT_TRUE(model.takeBytesDueBy(100).empty());
    model.receive(Request(CMD_ADDRESS_LIST), 100);
    EXPECT_EQ(model.takeBytesDueBy(105).size(), 10u);
}

}  // namespace
}  // namespace pellicor
