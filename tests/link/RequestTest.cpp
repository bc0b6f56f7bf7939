// One request on the virtual clock: the write, what counts as its reply (a frame by command and
// short address, whichever frame comes, raw bytes), the bound over the whole wait, a failed
// write, and a stop.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "link/Job.h"
#include "link/Request.h"
#include "sim/ScriptedLink.h"

namespace pellicor {
namespace {

using B = std::vector<std::uint8_t>;

const B kIdentify = {0x02, 0x00, 0x01, 0x00, 0x01};
// ADC replies of two nodes, and an address list.
const B kAdcFrom796f = {0x02, 0x10, 0x4D, 0x04, 0x79, 0x6F, 0x01, 0xFF, 0xB1};
const B kAdcFrom1234 = {0x02, 0x10, 0x4D, 0x04, 0x12, 0x34, 0x01, 0xFF, 0x81};
const B kAddressList = {0x02, 0x10, 0x13, 0x00, 0x03};

// A link and its clock, and one request on it at a time.
struct RequestLine {
    static constexpr std::uint32_t kStart = 0xFFFFFF00u;  // every wait crosses the wrap-around
    VirtualClock clock{kStart};
    ScriptedLink link{clock};
    JobStop stop;
    LastFrame last;
    std::optional<Answer> answer;

    QCoro::Task<> Ask(ReplyMatch match, std::uint32_t boundMs) {
        answer = co_await Request(RequestLink{link, clock, stop, nullptr, &last}, kIdentify, match,
                                  boundMs);
    }
    void ask(ReplyMatch match, std::uint32_t boundMs) {
        answer.reset();
        auto task = Ask(match, boundMs);
        ASSERT_TRUE(link.advanceUntil([&] { return answer.has_value(); }, 100000));
    }
    std::uint32_t elapsed() const { return clock.nowMs() - kStart; }
    void at(std::uint32_t ms, const B& bytes) { link.arriveAt(kStart + ms, bytes); }
};

struct RequestFixture : testing::Test, RequestLine {};

TEST_F(RequestFixture, AFrameReplyIsMatchedByCommandAndAddressWithinOneBound) {
    struct Case {
        const char* name;
        ReplyMatch match;
        std::optional<B> reply;  // the frame taken, from its direction byte on
        std::uint32_t endsAtMs;
    };
    const ShortAddress node{0x79, 0x6F};
    const Case cases[] = {
        {"any frame: the first that comes", ReplyMatch::AnyFrame(),
         B{0x10, 0x4D, 0x04, 0x12, 0x34, 0x01, 0xFF}, 10},
        {"the node's ADC reply, another node's passed over", ReplyMatch::Command(0x4D, node),
         B{0x10, 0x4D, 0x04, 0x79, 0x6F, 0x01, 0xFF}, 20},
        {"by command alone", ReplyMatch::Command(0x13), B{0x10, 0x13, 0x00}, 30},
        {"another node only: none at the bound", ReplyMatch::Command(0x4D, ShortAddress{1, 2}),
         std::nullopt, 2700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RequestLine fresh;
        fresh.at(10, kAdcFrom1234);
        fresh.at(20, kAdcFrom796f);
        fresh.at(30, kAddressList);
        fresh.ask(c.match, 2700);
        ASSERT_TRUE(fresh.answer);
        EXPECT_EQ(fresh.link.writes(), std::vector<B>{kIdentify});
        EXPECT_EQ(fresh.elapsed(), c.endsAtMs);
        EXPECT_EQ(static_cast<bool>(*fresh.answer), c.reply.has_value());
        if (c.reply) {
            ASSERT_TRUE(fresh.answer->frame);
            EXPECT_EQ(fresh.answer->frame->bytes, *c.reply);
        } else {
            EXPECT_EQ(fresh.answer->end, Answer::End::NoReply);
        }
        EXPECT_FALSE(fresh.clock.hasPendingTimers());
    }
}

TEST_F(RequestFixture, TheRightFrameAtTheBoundIsTooLate) {
    at(100, kAdcFrom1234);
    at(2700, kAdcFrom796f);
    ask(ReplyMatch::Command(0x4D, ShortAddress{0x79, 0x6F}), 2700);
    EXPECT_EQ(answer->end, Answer::End::NoReply);
    EXPECT_EQ(elapsed(), 2700u);
}

TEST_F(RequestFixture, AFailedWriteEndsAFrameRequestAtOnceButARawOneStillReads) {
    link.failWritesFrom(0);
    ask(ReplyMatch::AnyFrame(), 2700);
    EXPECT_EQ(answer->end, Answer::End::NotWritten);
    EXPECT_EQ(elapsed(), 0u);

    ask(ReplyMatch::RawBytes(20, 75), 1000);
    EXPECT_EQ(answer->end, Answer::End::NotWritten);
    EXPECT_EQ(elapsed(), 75u + 1000u);
}

TEST_F(RequestFixture, AStopEndsTheWaitAtOnce) {
    for (const ReplyMatch& match :
         {ReplyMatch::AnyFrame(), ReplyMatch::RawBytes(20, 75), ReplyMatch::RawFor(125)}) {
        RequestLine line;
        line.at(800, kAdcFrom796f);
        line.clock.callAfter(500, [&line] { line.stop.stop(JobEnd::PortLost); });
        line.ask(match, 2700);
        EXPECT_EQ(line.answer->end, Answer::End::Stopped);
        EXPECT_EQ(line.elapsed(), 500u);
        EXPECT_FALSE(line.clock.hasPendingTimers());
    }
}

TEST_F(RequestFixture, RawBytesCountFromAfterThePauseAndEndWhenTheyAreIn) {
    // The first bytes arrive during the 75 ms pause and wait for the read.
    at(10, {0x02, 0x10, 0x01});
    at(600, B(17, 0xAA));
    at(600, {0x55});
    ask(ReplyMatch::RawBytes(20, 75), 1000);
    ASSERT_TRUE(*answer);
    EXPECT_EQ(answer->raw.size(), 20u);
    EXPECT_EQ(answer->raw[0], 0x02);
    EXPECT_EQ(answer->raw[19], 0xAA);
    EXPECT_EQ(elapsed(), 600u);
    EXPECT_EQ(link.unread(), 1u) << "past the 20 bytes, for the next reader";

    // Nothing in time: a byte exactly at the bound (75 + 1000 ms on) stays on the link.
    RequestLine late;
    late.at(1075, {0x01});
    late.ask(ReplyMatch::RawBytes(20, 75), 1000);
    EXPECT_EQ(late.answer->end, Answer::End::NoReply);
    EXPECT_TRUE(late.answer->raw.empty());
    EXPECT_EQ(late.elapsed(), 1075u);
    EXPECT_EQ(late.link.unread(), 1u);
}

TEST_F(RequestFixture, RawForReadsTheWholeBoundKeepsTheFirstBytesAndCountsAll) {
    at(10, {1, 2, 3});
    at(400, {4, 5, 6});
    at(1000, {7});  // at the bound: read too
    ask(ReplyMatch::RawFor(4), 1000);
    ASSERT_TRUE(*answer);
    EXPECT_EQ(answer->raw, (B{1, 2, 3, 4}));
    EXPECT_EQ(answer->received, 7u);
    EXPECT_EQ(elapsed(), 1000u);
    EXPECT_EQ(link.unread(), 0u);
}

}  // namespace
}  // namespace pellicor
