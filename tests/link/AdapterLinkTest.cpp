// The adapter link on the simulated adapter and the virtual clock: received frames handed over in
// turns of the event loop, in order and with their arrival times; a stopped receiver's queue
// dropped; the port's loss told once, whether the device tells it or a write finds it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <algorithm>
#include <string>
#include <vector>

#include "link/AdapterLink.h"
#include "link/Clock.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "support/CoreTestApp.h"

namespace pellicor {
namespace {

constexpr std::int64_t kWallStart = 1'700'000'000'000;

class AdapterLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::CoreTestApp();
        clock.setWallMs(kWallStart);
        ports.addPort("COM1", &model);
        link.setHandlers(AdapterLink::Handlers{
            .status = [this](const std::string& text) { events.push_back("status " + text); },
            .lost = [this] { events.push_back("lost"); },
            .turnBegins = [this] { turns.push_back(0); },
            .frame =
                [this](const Frame& frame, std::int64_t arrivedMs) {
                    ASSERT_FALSE(turns.empty()) << "a frame outside a turn";
                    ++turns.back();
                    frames.push_back({frame.bytes, arrivedMs});
                },
            .turnEnds = [this] { events.push_back("turn ends"); },
        });
        link.setRecordSink([this](const FrameRecord& record) { records.push_back(record); });
        ASSERT_TRUE(link.open("COM1"));
        ASSERT_TRUE(link.configure(1, 0, false));  // 9600 8,N,1
        events.clear();
    }

    // Runs the turns the link has queued, one event-loop pass after another, until none is left.
    void RunTurns() {
        for (std::size_t before = turns.size() + 1; before != turns.size();) {
            before = turns.size();
            QCoreApplication::sendPostedEvents(&owner, QEvent::MetaCall);
        }
    }

    struct Received {
        std::vector<std::uint8_t> bytes;
        std::int64_t arrivedMs;
    };

    VirtualClock clock{0};
    AdapterModel model;
    FakePortProvider ports{clock};
    QObject owner;
    AdapterLink link{ports, clock, owner};
    std::vector<std::string> events;
    std::vector<int> turns;  // frames handed over in each turn
    std::vector<Received> frames;
    std::vector<FrameRecord> records;
};

// A flood of 5,000 frames at once and one more later: every frame comes once, in order, with the
// wall-clock time it arrived, in turns of at most 4,096 frames (the first takes at least 512,
// whatever the time), each turn ended; each frame was recorded as it was read.
TEST_F(AdapterLinkTest, ReceivedFramesComeInTurnsInOrderWithTheirArrivalTimes) {
    link.startReceiver();
    for (int i = 0; i < 5000; ++i) {
        model.queueNodeData(1, {0x3c, 0x4d},
                            {static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i)});
    }
    model.queueNodeData(20, {0x3c, 0x4d}, {0xff, 0xff});
    ports.advance(30);
    EXPECT_TRUE(turns.empty()) << "handed over from the event loop, not from the arrival";

    RunTurns();
    ASSERT_EQ(frames.size(), 5001u);
    ASSERT_GE(turns.size(), 2u);
    EXPECT_GE(turns.front(), 512);
    for (const int n : turns)
        EXPECT_LE(n, 4096);
    EXPECT_EQ(std::count(events.begin(), events.end(), "turn ends"),
              static_cast<std::ptrdiff_t>(turns.size()));
    for (int i = 0; i < 5000; ++i) {
        const Received& got = frames[static_cast<std::size_t>(i)];
        ASSERT_EQ(got.bytes, (std::vector<std::uint8_t>{0x10, CMD_NODE_DATA, 5, 0x3c, 0x4d, 2,
                                                        static_cast<std::uint8_t>(i >> 8),
                                                        static_cast<std::uint8_t>(i)}))
            << i;
    }
    EXPECT_EQ(frames.back().bytes,
              (std::vector<std::uint8_t>{0x10, CMD_NODE_DATA, 5, 0x3c, 0x4d, 2, 0xff, 0xff}));
    EXPECT_EQ(frames.front().arrivedMs, kWallStart + 1);
    EXPECT_EQ(frames.back().arrivedMs, kWallStart + 20);
    EXPECT_EQ(std::count_if(records.begin(), records.end(),
                            [](const FrameRecord& r) {
                                return r.direction == RecordDirection::FromAdapter &&
                                       r.kind == RecordKind::Frame;
                            }),
              5001);
}

// Stopping the receiver drops what it queued and not yet handed over, and counts a run; bytes
// waiting when it starts again are read at once.
TEST_F(AdapterLinkTest, StoppingTheReceiverDropsItsQueue) {
    link.startReceiver();
    model.queueNodeData(1, {0x3c, 0x4d}, {0x01});
    model.queueNodeData(2, {0x3c, 0x4d}, {0x02});
    ports.advance(5);
    const std::uint64_t run = link.receiverRuns();
    link.stopReceiver();
    EXPECT_EQ(link.receiverRuns(), run + 1);
    RunTurns();
    EXPECT_TRUE(turns.empty());
    EXPECT_TRUE(frames.empty());

    model.queueNodeData(6, {0x3c, 0x4d}, {0x03});
    ports.advance(5);  // waits on the port: nobody reads it
    link.startReceiver();
    RunTurns();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].bytes.back(), 0x03);
}

// The port's loss is told once, by its status text and then `lost`, the port closed: when the
// device goes, and when a write finds it gone first (the device's own report is dropped).
TEST_F(AdapterLinkTest, ThePortsLossIsToldOnce) {
    struct Case {
        const char* name;
        bool byWrite;
    };
    for (const Case c : {Case{"the device goes", false}, Case{"a write finds it gone", true}}) {
        SCOPED_TRACE(c.name);
        model.restoreLine();
        if (!link.isOpen()) {
            ASSERT_TRUE(link.open("COM1"));
            ASSERT_TRUE(link.configure(1, 0, false));
        }
        link.startReceiver();
        events.clear();
        if (c.byWrite) {
            model.dropLine(clock.nowMs());
            EXPECT_FALSE(
                link.writeBytewise(std::vector<std::uint8_t>{0x02, 0x00, 0x13, 0x00, 0x13}));
            ASSERT_TRUE(events.empty()) << "not yet told";
            link.portGone();
        } else {
            model.dropLine(clock.nowMs() + 1);
        }
        ports.advance(10);
        EXPECT_EQ(events, (std::vector<std::string>{
                              "status The port COM1 was closed: the device is gone", "lost"}));
        EXPECT_FALSE(link.isOpen());
        link.stopReceiver();
    }
}

}  // namespace
}  // namespace pellicor
