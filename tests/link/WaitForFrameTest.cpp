// The bounded synchronous wait for one frame, on the virtual clock.

#include <gtest/gtest.h>

#include <vector>

#include "link/WaitForFrame.h"
#include "support/ScriptedLink.h"

namespace pellicor {
namespace {

using test::ScriptedLink;

// The frame as a handler sees it: 0x10, command 0x4D, length 4 and four payload bytes. The start
// byte 0x02 and the check byte 0xB1 are not part of it.
const std::vector<std::uint8_t> kAdc = {0x10, 0x4D, 0x04, 0x79, 0x6F, 0x01, 0xFF};

struct WaitFixture : testing::Test {
    // Close to the tick counter's wrap-around, so every wait here also crosses it.
    static constexpr std::uint32_t kStart = 0xFFFFFF00u;
    VirtualClock clock{kStart};
    ScriptedLink link{clock};
    LastFrame last;
    std::vector<Frame> delivered;

    int wait() {
        return WaitForFrame(link, clock, last, [this](const Frame& frame) {
            // The handler runs nested, with LastFrame already holding the frame.
            EXPECT_EQ(last.frame(), frame);
            delivered.push_back(frame);
        });
    }
    // Unsigned subtraction stays right across the wrap: 2699 ms after kStart the clock reads 2443,
    // and 2443 - 0xFFFFFF00 is 2699 modulo 2^32.
    std::uint32_t elapsed() const { return clock.nowMs() - kStart; }
    void adcFrameAt(std::uint32_t ms) {
        link.arriveAt(kStart + ms, {0x02, 0x10, 0x4D, 0x04, 0x79, 0x6F, 0x01, 0xFF});
    }
};

// adcFrameAt leaves out the check byte, so a test can choose when the frame is finished. Offset
// 2699 is the last one inside the 2700 ms bound.
TEST_F(WaitFixture, CheckByteAtTheLastMillisecondIsDelivered) {
    adcFrameAt(10);
    link.arriveAt(kStart + 2699, {0xB1});
    EXPECT_EQ(wait(), 1);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].bytes, kAdc);
    EXPECT_EQ(elapsed(), 2699u);
}

TEST_F(WaitFixture, CheckByteAtTheBoundIsTooLate) {
    adcFrameAt(10);
    link.arriveAt(kStart + 2700, {0xB1});
    EXPECT_EQ(wait(), 0);
    EXPECT_TRUE(delivered.empty());
    // The frame was complete: LastFrame holds it even though nothing was handed on.
    EXPECT_EQ(last.length, 7);
    EXPECT_EQ(last.frame().bytes, kAdc);
    EXPECT_EQ(elapsed(), 2700u);
    // The late check byte stays for the next reader.
    EXPECT_EQ(link.unread(), 1u);
}

TEST_F(WaitFixture, NothingArrivesTimesOutAt2700) {
    link.arriveAt(kStart + 5000, {0x02});
    EXPECT_EQ(wait(), 0);
    EXPECT_EQ(elapsed(), 2700u);
    EXPECT_EQ(last.length, 0);
    // unread() also counts the byte scheduled for 5000 ms, which has not arrived yet.
    EXPECT_EQ(link.unread(), 1u);
}

TEST_F(WaitFixture, ClosedLinkReturnsAtOnce) {
    adcFrameAt(0);
    link.setOpen(false);
    EXPECT_EQ(wait(), 0);
    EXPECT_EQ(elapsed(), 0u);
    EXPECT_TRUE(delivered.empty());
}

TEST_F(WaitFixture, BytesAfterTheFrameStayUnread) {
    adcFrameAt(0);
    link.arriveAt(kStart + 0, {0xB1, 0x02, 0x10, 0x13, 0x00, 0x13});
    EXPECT_EQ(wait(), 1);
    // The wait stops reading at 0xB1; the five bytes left are the whole next frame.
    EXPECT_EQ(link.unread(), 5u);
    EXPECT_EQ(elapsed(), 0u);

    // The next wait starts afresh and takes the next frame.
    EXPECT_EQ(wait(), 1);
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1].bytes, (std::vector<std::uint8_t>{0x10, 0x13, 0x00}));
    EXPECT_EQ(link.unread(), 0u);
}

// The first wait reads five bytes and gives up at 2700 ms. The second looks for a new 0x02, so the
// four bytes at 3000 ms are read and dropped.
TEST_F(WaitFixture, AFrameHalfReceivedByAnEarlierWaitIsLost) {
    link.arriveAt(kStart + 100, {0x02, 0x10, 0x4D, 0x04, 0x79});
    link.arriveAt(kStart + 3000, {0x6F, 0x01, 0xFF, 0xB1});
    EXPECT_EQ(wait(), 0);
    EXPECT_EQ(wait(), 0);
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(link.unread(), 0u);
}

TEST(SendFrame, WholeAndBytewise) {
    VirtualClock clock;
    ScriptedLink link(clock);
    const std::uint8_t address[] = {0x79, 0x6F};
    // Start byte, 0x00, command, payload length, payload, then the XOR of the bytes after the
    // start byte: 0x00 ^ 0x4D ^ 0x02 ^ 0x79 ^ 0x6F = 0x59.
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
    // The index counts from zero: writes 0 to 2 succeed and the fourth call fails.
    link.failWritesFrom(3);
    const std::uint8_t address[] = {0x79, 0x6F};
    EXPECT_FALSE(SendFrameBytewise(link, 0x4D, address));
    EXPECT_EQ(link.written(), (std::vector<std::uint8_t>{0x02, 0x00, 0x4D}));
    EXPECT_EQ(link.writeCalls(), 4u);  // nothing after the failed one
}

TEST(SendFrame, FailsOnAClosedLinkAndRefusesAnOversizedPayload) {
    VirtualClock clock;
    ScriptedLink link(clock);
    // One more than the 255 a one-byte length field can hold. The bytewise form must refuse it
    // before its first byte, or a partial frame would be on the line.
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
