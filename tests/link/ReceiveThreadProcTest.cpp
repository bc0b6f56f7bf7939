// The event-driven receiver: each call drains what has arrived and hands on every whole frame.

#include <gtest/gtest.h>

#include <vector>

#include "link/ReceiveThreadProc.h"
#include "sim/ScriptedLink.h"

namespace pellicor {
namespace {

TEST(ReceiveThreadProc, DrainsBurstsAndKeepsHalfFramesBetweenCalls) {
    VirtualClock clock;
    ScriptedLink link(clock);
    FrameReceiver receiver(FrameReceiver::Form::Thread);
    std::vector<std::vector<std::uint8_t>> posted;
    auto post = [&](const Frame& frame) { posted.push_back(frame.bytes); };

    // Two frames and the start of a third in one arrival.
    link.arriveNow({0x02, 0x10, 0x13, 0x00, 0x13, 0x02, 0x10, 0x15, 0x03, 0x12, 0x34, 0x01, 0x33,
                    0x02, 0x10, 0x4D, 0x04, 0x79});
    // A byte that has not arrived yet is not waited for.
    link.arriveAt(50, {0x6F});
    ReceiveThreadProc(link, receiver, post);
    EXPECT_EQ(posted, (std::vector<std::vector<std::uint8_t>>{
                          {0x10, 0x13, 0x00}, {0x10, 0x15, 0x03, 0x12, 0x34, 0x01}}));
    EXPECT_EQ(clock.nowMs(), 0u);
    EXPECT_EQ(link.unread(), 1u);
    EXPECT_EQ(receiver.state(), FrameReceiver::State::Payload);

    // The rest of the third frame arrives later; it is handed on without its check byte.
    clock.advance(50);
    link.arriveNow({0x01, 0xFF});
    ReceiveThreadProc(link, receiver, post);
    ASSERT_EQ(posted.size(), 3u);
    EXPECT_EQ(posted[2], (std::vector<std::uint8_t>{0x10, 0x4D, 0x04, 0x79, 0x6F, 0x01, 0xFF}));
    EXPECT_EQ(link.unread(), 0u);
}

TEST(ReceiveThreadProc, ClosedLinkReadsNothing) {
    VirtualClock clock;
    ScriptedLink link(clock);
    FrameReceiver receiver(FrameReceiver::Form::Thread);
    link.arriveNow({0x02, 0x10, 0x13, 0x00, 0x13});
    link.setOpen(false);
    int posts = 0;
    ReceiveThreadProc(link, receiver, [&](const Frame&) { ++posts; });
    EXPECT_EQ(posts, 0);
    EXPECT_EQ(link.unread(), 5u);
}

}  // namespace
}  // namespace pellicor
