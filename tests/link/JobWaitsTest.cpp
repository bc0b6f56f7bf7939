// The waits of a job on the virtual clock: the next frame within its bound, a pause, raw bytes,
// and how a stop ends each at once. Sending requests.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "link/Job.h"
#include "link/JobWaits.h"
#include "link/SendFrame.h"
#include "sim/ScriptedLink.h"

namespace pellicor {
namespace {

const std::vector<std::uint8_t> kAdc = {0x10, 0x4D, 0x04, 0x79, 0x6F, 0x01, 0xFF};

struct WaitFixture : testing::Test {
    // Close to the tick counter's wrap-around, so every wait here also crosses it.
    static constexpr std::uint32_t kStart = 0xFFFFFF00u;
    VirtualClock clock{kStart};
    ScriptedLink link{clock};
    JobStop stop;
    LastFrame last;
    std::optional<Frame> got;
    bool ended = false;

    // One wait of 2700 ms for a frame, as a job makes it; the clock plays the event loop to its
    // end.
    QCoro::Task<> WaitForOne() {
        got = co_await NextFrame(link, clock, stop, last, 2700);
        ended = true;
    }
    void wait() {
        ended = false;
        auto task = WaitForOne();
        ASSERT_TRUE(link.advanceUntil([&] { return ended; }, 100000));
    }
    std::uint32_t elapsed() const { return clock.nowMs() - kStart; }
    void adcFrameAt(std::uint32_t ms) {
        link.arriveAt(kStart + ms, {0x02, 0x10, 0x4D, 0x04, 0x79, 0x6F, 0x01, 0xFF});
    }
};

TEST_F(WaitFixture, CheckByteAtTheLastMillisecondIsDelivered) {
    adcFrameAt(10);
    link.arriveAt(kStart + 2699, {0xB1});
    wait();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->bytes, kAdc);
    EXPECT_EQ(last.frame(), *got);
    EXPECT_EQ(elapsed(), 2699u);
    EXPECT_FALSE(clock.hasPendingTimers());
}

TEST_F(WaitFixture, CheckByteAtTheBoundIsTooLate) {
    adcFrameAt(10);
    link.arriveAt(kStart + 2700, {0xB1});
    wait();
    EXPECT_FALSE(got);
    // The frame was complete: LastFrame holds it even though nothing was handed on.
    EXPECT_EQ(last.length, 7);
    EXPECT_EQ(last.frame().bytes, kAdc);
    EXPECT_EQ(elapsed(), 2700u);
    // The late check byte stays for the next reader.
    EXPECT_EQ(link.unread(), 1u);
}

TEST_F(WaitFixture, NothingArrivesTimesOutAt2700) {
    link.arriveAt(kStart + 5000, {0x02});
    wait();
    EXPECT_FALSE(got);
    EXPECT_EQ(elapsed(), 2700u);
    EXPECT_EQ(last.length, 0);
    EXPECT_EQ(link.unread(), 1u);
}

TEST_F(WaitFixture, ClosedLinkReturnsAtOnce) {
    adcFrameAt(0);
    link.setOpen(false);
    wait();
    EXPECT_FALSE(got);
    EXPECT_EQ(elapsed(), 0u);
}

TEST_F(WaitFixture, BytesAfterTheFrameStayUnread) {
    adcFrameAt(0);
    link.arriveAt(kStart + 0, {0xB1, 0x02, 0x10, 0x13, 0x00, 0x13});
    wait();
    ASSERT_TRUE(got);
    EXPECT_EQ(link.unread(), 5u);
    EXPECT_EQ(elapsed(), 0u);

    // The next wait starts afresh and takes the next frame, which was already waiting.
    wait();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->bytes, (std::vector<std::uint8_t>{0x10, 0x13, 0x00}));
    EXPECT_EQ(link.unread(), 0u);
}

TEST_F(WaitFixture, AFrameHalfReceivedByAnEarlierWaitIsLost) {
    link.arriveAt(kStart + 100, {0x02, 0x10, 0x4D, 0x04, 0x79});
    link.arriveAt(kStart + 3000, {0x6F, 0x01, 0xFF, 0xB1});
    wait();
    EXPECT_FALSE(got);
    wait();
    EXPECT_FALSE(got);
    EXPECT_EQ(link.unread(), 0u);
}

TEST_F(WaitFixture, BytesDrippingInAreAssembledAcrossArrivals) {
    const std::uint8_t frame[] = {0x02, 0x10, 0x4D, 0x04, 0x79, 0x6F, 0x01, 0xFF, 0xB1};
    for (std::uint32_t i = 0; i < sizeof frame; ++i)
        link.arriveAt(kStart + 100 * (i + 1), {frame[i]});
    wait();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->bytes, kAdc);
    EXPECT_EQ(elapsed(), 900u);
}

// A stop ends the wait that is running at once; a wait that starts stopped does not wait.
TEST_F(WaitFixture, AStopEndsEachWaitAtOnce) {
    std::vector<std::uint8_t> buffer(20, 0xEE);
    std::vector<std::string> order;
    auto waits = [&]() -> QCoro::Task<> {
        got = co_await NextFrame(link, clock, stop, last, 2700);
        order.push_back("frame at " + std::to_string(elapsed()));
        const bool paused = co_await Pause(clock, stop, 377);
        order.push_back(std::string(paused ? "paused" : "stopped") + " at " +
                        std::to_string(elapsed()));
        const std::size_t read = co_await ReadBytes(link, clock, stop, buffer, 20, 1000);
        order.push_back("read " + std::to_string(read) + " at " + std::to_string(elapsed()));
        ended = true;
    };
    link.arriveAt(kStart + 50, {0x02, 0x10});  // half a frame, then nothing
    auto task = waits();
    link.advanceUntil([] { return false; }, 1000);
    EXPECT_TRUE(order.empty());
    stop.stop(JobEnd::Cancelled);
    EXPECT_TRUE(ended);
    EXPECT_EQ(order,
              (std::vector<std::string>{"frame at 1000", "stopped at 1000", "read 0 at 1000"}));
    EXPECT_FALSE(got);
    EXPECT_FALSE(clock.hasPendingTimers()) << "no timer of a stopped wait stays behind";
    EXPECT_EQ(stop.reason(), JobEnd::Cancelled);
    stop.stop(JobEnd::PortLost);
    EXPECT_EQ(stop.reason(), JobEnd::Cancelled) << "the first stop counts";
}

TEST_F(WaitFixture, PauseWaitsItsTimeAndAPauseOfNothingDoesNotWait) {
    std::vector<std::uint32_t> at;
    auto pauses = [&]() -> QCoro::Task<> {
        EXPECT_TRUE(co_await Pause(clock, stop, 0));
        at.push_back(elapsed());
        EXPECT_TRUE(co_await Pause(clock, stop, 377));
        at.push_back(elapsed());
        EXPECT_TRUE(co_await Pause(clock, stop, 1));
        at.push_back(elapsed());
        ended = true;
    };
    auto task = pauses();
    EXPECT_EQ(at, std::vector<std::uint32_t>{0});  // ran on without waiting for the event loop
    ASSERT_TRUE(link.advanceUntil([&] { return ended; }, 10000));
    EXPECT_EQ(at, (std::vector<std::uint32_t>{0, 377, 378}));
}

// Raw bytes until 20 are in or 1000 ms have passed; a byte at the bound is left on the link.
TEST(ReadBytes, EndsWithItsCountOrAtItsBound) {
    constexpr std::uint32_t kStart = 0xFFFFFF00u;
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::size_t>> arrivals;  // at ms, that many bytes
        std::size_t read;
        std::uint32_t endsAt;
        std::size_t left;
    };
    const Case cases[] = {
        {"whole reply at once", {{5, 20}}, 20, 5, 0},
        {"longer reply: the rest stays", {{5, 25}}, 20, 5, 5},
        {"in two pieces", {{5, 12}, {600, 8}}, 20, 600, 0},
        {"short reply", {{5, 12}}, 12, 1000, 0},
        {"last byte at the bound", {{5, 19}, {1000, 1}}, 19, 1000, 1},
        {"nothing", {}, 0, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualClock clock(kStart);
        ScriptedLink link(clock);
        JobStop stop;
        std::uint8_t value = 1;
        for (const auto& [ms, count] : c.arrivals) {
            for (std::size_t i = 0; i < count; ++i)
                link.arriveAt(kStart + ms, {value++});
        }
        std::vector<std::uint8_t> buffer(125, 0);
        std::optional<std::size_t> read;
        auto reads = [&]() -> QCoro::Task<> {
            read = co_await ReadBytes(link, clock, stop, buffer, 20, 1000);
        };
        auto task = reads();
        ASSERT_TRUE(link.advanceUntil([&] { return read.has_value(); }, 10000));
        EXPECT_EQ(*read, c.read);
        EXPECT_EQ(clock.nowMs() - kStart, c.endsAt);
        EXPECT_EQ(link.unread(), c.left);
        for (std::size_t i = 0; i < 125; ++i)
            EXPECT_EQ(buffer[i], i < c.read ? i + 1 : 0) << i;
    }
}

TEST(SendFrame, WholeAndBytewise) {
    VirtualClock clock;
    ScriptedLink link(clock);
    const std::uint8_t address[] = {0x79, 0x6F};
    const std::vector<std::uint8_t> adc = {0x02, 0x00, 0x4D, 0x02, 0x79, 0x6F, 0x59};

    ASSERT_TRUE(SendFrame(link, 0x4D, address));
    ASSERT_EQ(link.writes().size(), 1u);
    EXPECT_EQ(link.writes()[0], adc);

    ASSERT_TRUE(SendFrameBytewise(link, 0x4D, address));
    ASSERT_EQ(link.writes().size(), 1u + adc.size());
    for (std::size_t i = 0; i < adc.size(); ++i)
        EXPECT_EQ(link.writes()[1 + i], std::vector<std::uint8_t>{adc[i]});
}

TEST(SendFrame, StopsAtTheFirstFailedWrite) {
    VirtualClock clock;
    ScriptedLink link(clock);
    link.failWritesFrom(3);
    const std::uint8_t address[] = {0x79, 0x6F};
    EXPECT_FALSE(SendFrameBytewise(link, 0x4D, address));
    EXPECT_EQ(link.written(), (std::vector<std::uint8_t>{0x02, 0x00, 0x4D}));
    EXPECT_EQ(link.writeCalls(), 4u);  // nothing after the failed one
}

TEST(SendFrame, FailsOnAClosedLinkAndRefusesAnOversizedPayload) {
    VirtualClock clock;
    ScriptedLink link(clock);
    const std::vector<std::uint8_t> tooLong(256, 0x11);
    EXPECT_FALSE(SendFrame(link, 0x46, tooLong));
    EXPECT_FALSE(SendFrameBytewise(link, 0x46, tooLong));
    EXPECT_TRUE(link.written().empty());

    link.setOpen(false);
    EXPECT_FALSE(SendFrame(link, 0x13, {}));
    EXPECT_FALSE(SendFrameBytewise(link, 0x13, {}));
}

}  // namespace
}  // namespace pellicor
