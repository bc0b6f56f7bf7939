// The session's ADC read on the virtual clock: the request as the ADC button writes it, the reply
// within 2.7 s matched by its short address, and the read's ends (the bound, another node's reply,
// a lost port, a failed write). Every reply, awaited or not, is logged and sampled once.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>
#include <optional>
#include <vector>

#include "link/Clock.h"
#include "session/AdapterSession.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "support/CoreTestApp.h"

namespace pellicor {
namespace {

ShortAddress Addr(std::uint16_t a) {
    return {static_cast<std::uint8_t>(a >> 8), static_cast<std::uint8_t>(a)};
}

constexpr std::int64_t kWallStart = 1714557600000;

QCoro::Task<> Read(AdapterSession& session, ShortAddress node, std::optional<AdcRead>& out) {
    out = co_await session.readAdc(node);
}

class AdcReadTest : public ::testing::Test {
  public:
    void SetUp() override {
        test::CoreTestApp();
        ASSERT_TRUE(dir.isValid());
        clock.setWallMs(kWallStart);
        SimNode a(Addr(0x1a2b), IeeeAddress{1, 0, 0, 0, 0, 0x4b, 0x12, 0}, kTypeRouter);
        a.adc = {0x01, 0x23};
        model.addNode(a, true);
        SimNode b(Addr(0x3c4d), IeeeAddress{2, 0, 0, 0, 0, 0x4b, 0x12, 0}, kTypeRouter);
        b.adc = {0x02, 0x00};
        model.addNode(b, true);
        nodeA = model.findNode(Addr(0x1a2b));
        nodeB = model.findNode(Addr(0x3c4d));
        ports.addPort("COM3", &model);
        session = std::make_unique<AdapterSession>(ports, clock, FileLocations(dir.path()));
        QObject::connect(session.get(), &AdapterSession::logLine,
                         [this](const QString& line, qint64) { lines.push_back(line); });
        ASSERT_FALSE(session->openPort("COM3", 1, 0, false).has_value());
        session->startReceiver();
    }
    void TearDown() override { session.reset(); }

    FakeLink* device() const { return ports.openDevice("COM3"); }

    // Plays the event loop a millisecond at a time until the read has ended or ms have passed.
    void RunUntil(const std::optional<AdcRead>& read, std::uint32_t ms) {
        for (std::uint32_t k = 0; k < ms && !read; ++k) {
            ports.advance(1);
            QCoreApplication::sendPostedEvents(session.get(), QEvent::MetaCall);
        }
    }

    // The bytes written, one write each, as hex.
    std::vector<std::string> Writes() const {
        std::vector<std::string> out;
        for (const auto& write : device()->writes()) {
            out.push_back(QByteArray(reinterpret_cast<const char*>(write.bytes.data()),
                                     static_cast<qsizetype>(write.bytes.size()))
                              .toHex()
                              .toStdString());
        }
        return out;
    }

    int AdcLines(const QString& node) const {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const QString& l) {
            return l.startsWith(QStringLiteral("\r\n") + node + QStringLiteral(" P0_0 ADC value:"));
        }));
    }

    QTemporaryDir dir;
    VirtualClock clock{1000};
    AdapterModel model;
    FakePortProvider ports{clock};
    SimNode* nodeA = nullptr;
    SimNode* nodeB = nullptr;
    std::unique_ptr<AdapterSession> session;
    std::vector<QString> lines;
};

// A reply 2699 ms after the request is the reading, with its time; at 2700 ms the read has ended
// without one. Either way the request went as the ADC button writes it, and the reply is logged
// and sampled once.
TEST_F(AdcReadTest, AReplyWithinTwoPointSevenSecondsIsTheReadingAtTheBoundNone) {
    nodeA->replyDelayMs = 2699;
    std::optional<AdcRead> read;
    std::uint32_t asked = clock.nowMs();
    auto task = Read(*session, Addr(0x1a2b), read);
    EXPECT_EQ(Writes(), (std::vector<std::string>{"02", "00", "4d", "02", "1a", "2b", "7e"}));
    RunUntil(read, 3000);
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(read->reading->node, Addr(0x1a2b));
    EXPECT_EQ(read->reading->raw, 0x0123);
    EXPECT_EQ(read->reading->arrivedMs, kWallStart + 2699);
    EXPECT_EQ(clock.nowMs() - asked, 2699u);
    EXPECT_EQ(AdcLines(QStringLiteral("1a2b")), 1);
    EXPECT_EQ(session->trends().sampleCount(), 1u);

    nodeA->replyDelayMs = 2700;
    std::optional<AdcRead> late;
    asked = clock.nowMs();
    auto lateTask = Read(*session, Addr(0x1a2b), late);
    EXPECT_EQ(Writes().size(), 14u);
    RunUntil(late, 3000);
    ASSERT_TRUE(late.has_value());
    EXPECT_FALSE(*late);
    EXPECT_EQ(late->failure, ErrorKind::NoReply);
    EXPECT_EQ(clock.nowMs() - asked, 2700u);
    // The late reply is no reading, but the log and the trend have it.
    for (int k = 0; k < 10; ++k) {
        ports.advance(1);
        QCoreApplication::sendPostedEvents(session.get(), QEvent::MetaCall);
    }
    EXPECT_EQ(AdcLines(QStringLiteral("1a2b")), 2);
    EXPECT_EQ(session->trends().sampleCount(), 2u);
}

// A reply from another node is not the reading, but is logged and sampled as any other; two reads
// of different nodes at once each get their own node's reply.
TEST_F(AdcReadTest, EachReadTakesOnlyItsOwnNodesReply) {
    nodeA->answers = false;
    std::optional<AdcRead> read;
    auto task = Read(*session, Addr(0x1a2b), read);
    model.queueAdc(clock.nowMs() + 100, Addr(0x3c4d), {0x02, 0x00});
    RunUntil(read, 200);
    EXPECT_FALSE(read.has_value());
    EXPECT_EQ(AdcLines(QStringLiteral("3c4d")), 1);
    EXPECT_EQ(session->trends().sampleCount(), 1u);
    RunUntil(read, 3000);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->failure, ErrorKind::NoReply);

    nodeA->answers = true;
    nodeA->replyDelayMs = 300;
    nodeB->replyDelayMs = 100;
    std::optional<AdcRead> first;
    std::optional<AdcRead> second;
    auto readA = Read(*session, Addr(0x1a2b), first);
    auto readB = Read(*session, Addr(0x3c4d), second);
    RunUntil(first, 1000);
    ASSERT_TRUE(first && *first && second && *second);
    EXPECT_EQ(first->reading->node, Addr(0x1a2b));
    EXPECT_EQ(first->reading->raw, 0x0123);
    EXPECT_EQ(second->reading->node, Addr(0x3c4d));
    EXPECT_EQ(second->reading->raw, 0x0200);
    EXPECT_EQ(first->reading->arrivedMs - second->reading->arrivedMs, 200);
}

// The port lost in the middle of a read ends it at once with the port-lost kind.
TEST_F(AdcReadTest, ALostPortEndsTheReadAtOnce) {
    nodeA->answers = false;
    std::optional<AdcRead> read;
    const std::uint32_t asked = clock.nowMs();
    auto task = Read(*session, Addr(0x1a2b), read);
    model.dropLine(clock.nowMs() + 30);
    RunUntil(read, 3000);
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(*read);
    EXPECT_EQ(read->failure, ErrorKind::PortLost);
    EXPECT_LT(clock.nowMs() - asked, 100u);
}

// A request the port does not take ends the read as a failed write, with nothing awaited.
TEST_F(AdcReadTest, AFailedWriteEndsTheReadAtOnce) {
    device()->setWriteFaults(WriteFaults::Call(device()->writes().size() + 3));
    std::optional<AdcRead> read;
    auto task = Read(*session, Addr(0x1a2b), read);
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(*read);
    EXPECT_EQ(read->failure, ErrorKind::WriteFailed);
}

}  // namespace
}  // namespace pellicor

namespace pellicor {
namespace {

// Each of the poller's requests ends once: with its node's reply, at 2.7 s when the next request
// is later than that, or at the node's next request when that comes first.
TEST_F(AdcReadTest, EveryPolledRequestEndsOnceWithItsReplyOrWithoutOne) {
    nodeB->answers = false;
    struct End {
        ShortAddress node;
        qint64 requestMs;
        std::optional<std::uint16_t> raw;
        std::uint32_t atMs;
    };
    std::vector<End> ends;
    QObject listening;  // goes before ends
    QObject::connect(
        session.get(), &AdapterSession::polledAdc, &listening,
        [&](const ShortAddress& node, qint64 requestMs, const AdcRead& read) {
            ends.push_back({node, requestMs, read ? std::optional(read.reading->raw) : std::nullopt,
                            clock.nowMs()});
        });
    const std::uint32_t start = clock.nowMs();
    ASSERT_TRUE(session->startPolling({Addr(0x1a2b), Addr(0x3c4d)}, 5000));
    for (int k = 0; k < 4990; ++k) {
        ports.advance(1);
        QCoreApplication::sendPostedEvents(session.get(), QEvent::MetaCall);
    }
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].node, Addr(0x1a2b));
    EXPECT_EQ(ends[0].requestMs, kWallStart);
    EXPECT_EQ(ends[0].raw, std::optional<std::uint16_t>(0x0123));
    EXPECT_EQ(ends[1].node, Addr(0x3c4d));
    EXPECT_EQ(ends[1].requestMs, kWallStart + 100);
    EXPECT_FALSE(ends[1].raw.has_value());
    EXPECT_EQ(ends[1].atMs - start, 2800u);

    // Every 150 ms: the silent node's request ends at its next one.
    ends.clear();
    session->stopPolling();
    ASSERT_TRUE(session->startPolling({Addr(0x3c4d)}, 150));
    const std::uint32_t again = clock.nowMs();
    for (int k = 0; k < 200; ++k) {
        ports.advance(1);
        QCoreApplication::sendPostedEvents(session.get(), QEvent::MetaCall);
    }
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].atMs - again, 150u);
    session->stopPolling();
}

}  // namespace
}  // namespace pellicor

namespace pellicor {
namespace {

// An ADC reply of the node without its value (its address alone) is logged but is no reading:
// the read takes the node's next reply that carries one.
TEST_F(AdcReadTest, AReplyWithoutItsValueIsNotTheReading) {
    nodeA->answers = false;
    std::optional<AdcRead> read;
    const std::uint32_t asked = clock.nowMs();
    auto task = Read(*session, Addr(0x1a2b), read);
    model.queueFrame(asked + 100, 0x4D, {0x1a, 0x2b});
    model.queueAdc(asked + 200, Addr(0x1a2b), {0x04, 0x56});
    RunUntil(read, 3000);
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(read->reading->raw, 0x0456);
    EXPECT_EQ(clock.nowMs() - asked, 200u);
    EXPECT_EQ(AdcLines(QStringLiteral("1a2b")), 2);
}

}  // namespace
}  // namespace pellicor
