// A request on the adapter link while its receiver runs, on the simulated adapter and the virtual
// clock: the request written one byte per write, the first frame its match takes as the answer
// (after the owner has dispatched it), the bound, several requests at once, and the ends that come
// at once (the port lost, a failed write, the receiver stopped, the port closed).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "link/AdapterLink.h"
#include "link/Clock.h"
#include "sim/AdapterModel.h"
#include "sim/FakeLink.h"
#include "support/CoreTestApp.h"

namespace pellicor {
namespace {

using B = std::vector<std::uint8_t>;

constexpr std::int64_t kWallStart = 1'700'000'000'000;
const ShortAddress kNode{0x1a, 0x2b};
const ShortAddress kOther{0x3c, 0x4d};

// The node's ADC request and what counts as its reply: 0x4D from the node, with its value.
const B kAdcRequest = {0x02, 0x00, 0x4D, 0x02, 0x1A, 0x2B, 0x7E};
ReplyMatch AdcReplyOf(const ShortAddress& node) {
    return ReplyMatch::Command(0x4D, node).withPayloadAtLeast(4);
}

// One request's answer, with the clock's time and the frames the owner had been handed when it
// came.
struct Asked {
    std::optional<Answer> answer;
    std::uint32_t atMs = 0;
    std::size_t framesSeen = 0;
};

class AdapterLinkRequestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::CoreTestApp();
        clock.setWallMs(kWallStart);
        ports.addPort("COM1", &model);
        AdapterLink::Handlers handlers;
        handlers.frame = [this](const Frame& frame, std::int64_t) {
            frames.push_back(frame.bytes);
        };
        link.setHandlers(std::move(handlers));
        ASSERT_TRUE(link.open("COM1"));
        ASSERT_TRUE(link.configure(1, 0, false));  // 9600 8,N,1
        link.startReceiver();
    }

    QCoro::Task<> Ask(B request, ReplyMatch match, std::uint32_t boundMs, Asked& out) {
        out.answer = co_await link.request(std::move(request), std::move(match), boundMs);
        out.atMs = clock.nowMs();
        out.framesSeen = frames.size();
    }

    // Plays the event loop a millisecond at a time for ms.
    void Run(std::uint32_t ms) {
        for (std::uint32_t k = 0; k < ms; ++k) {
            ports.advance(1);
            QCoreApplication::sendPostedEvents(&owner, QEvent::MetaCall);
        }
    }

    std::vector<B> Writes() const {
        std::vector<B> out;
        for (const auto& write : ports.openDevice("COM1")->writes())
            out.push_back(write.bytes);
        return out;
    }

    VirtualClock clock{0};
    AdapterModel model;
    FakePortProvider ports{clock};
    QObject owner;
    AdapterLink link{ports, clock, owner};
    std::vector<B> frames;  // as the owner was handed them
};

// The answer is the first frame the match takes before the bound: a reply at 2699 ms is it, one at
// 2700 ms is too late; another node's reply, another command from the node and a reply without
// its value are passed over. The request went one byte per write, and the owner had the reply
// before the request's answer.
TEST_F(AdapterLinkRequestTest, TheAnswerIsTheFirstMatchingFrameWithinTheBound) {
    struct Arrival {
        std::uint32_t ms;  // after the request
        std::uint8_t command;
        B payload;
    };
    struct Case {
        const char* name;
        std::vector<Arrival> arrivals;
        std::optional<B> answer;  // from the direction byte on
        std::uint32_t endsAtMs;
    };
    const Case cases[] = {
        {"the reply at 2699 ms",
         {{2699, 0x4D, {0x1A, 0x2B, 0x01, 0x23}}},
         B{0x10, 0x4D, 0x04, 0x1A, 0x2B, 0x01, 0x23},
         2699},
        {"the reply at 2700 ms", {{2700, 0x4D, {0x1A, 0x2B, 0x01, 0x23}}}, std::nullopt, 2700},
        {"others passed over",
         {{100, 0x4D, {0x3C, 0x4D, 0x02, 0x00}},
          {200, 0x43, {0x1A, 0x2B, 0x00}},
          {300, 0x4D, {0x1A, 0x2B}},
          {400, 0x4D, {0x1A, 0x2B, 0x04, 0x56}}},
         B{0x10, 0x4D, 0x04, 0x1A, 0x2B, 0x04, 0x56},
         400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t writesBefore = Writes().size();
        frames.clear();
        const std::uint32_t start = clock.nowMs();
        const std::int64_t wallStart = clock.wallMs();
        for (const Arrival& a : c.arrivals)
            model.queueFrame(start + a.ms, a.command, a.payload);
        Asked asked;
        auto task = Ask(kAdcRequest, AdcReplyOf(kNode), 2700, asked);
        Run(3000);
        ASSERT_TRUE(asked.answer.has_value());
        EXPECT_EQ(asked.atMs - start, c.endsAtMs);
        const std::vector<B> writes = Writes();
        EXPECT_EQ(std::vector<B>(writes.begin() + static_cast<std::ptrdiff_t>(writesBefore),
                                 writes.end()),
                  (std::vector<B>{{0x02}, {0x00}, {0x4D}, {0x02}, {0x1A}, {0x2B}, {0x7E}}));
        if (c.answer) {
            EXPECT_EQ(asked.answer->end, Answer::End::Replied);
            ASSERT_TRUE(asked.answer->frame.has_value());
            EXPECT_EQ(asked.answer->frame->bytes, *c.answer);
            EXPECT_EQ(asked.answer->arrivedMs, wallStart + c.endsAtMs);
            EXPECT_EQ(asked.framesSeen, c.arrivals.size()) << "the owner had every frame first";
        } else {
            EXPECT_EQ(asked.answer->end, Answer::End::NoReply);
            EXPECT_FALSE(asked.answer->frame.has_value());
        }
        EXPECT_EQ(frames.size(), c.arrivals.size()) << "every frame went to the owner once";
    }
}

// Requests waiting at once each get their own reply; of two waiting for the same node, the older
// takes the first reply.
TEST_F(AdapterLinkRequestTest, RequestsAtOnceEachGetTheirOwnReply) {
    const std::uint32_t start = clock.nowMs();
    Asked a;
    Asked b;
    Asked again;
    auto askA = Ask(kAdcRequest, AdcReplyOf(kNode), 2700, a);
    auto askB = Ask({0x02, 0x00, 0x4D, 0x02, 0x3C, 0x4D, 0x3E}, AdcReplyOf(kOther), 2700, b);
    auto askAgain = Ask(kAdcRequest, AdcReplyOf(kNode), 2700, again);
    model.queueAdc(start + 100, kOther, {0x02, 0x00});
    model.queueAdc(start + 300, kNode, {0x01, 0x23});
    model.queueAdc(start + 500, kNode, {0x04, 0x56});
    Run(600);
    link.close();  // a request still waiting ends here, while its answer's place exists
    ASSERT_TRUE(a.answer && a.answer->frame && b.answer && b.answer->frame && again.answer &&
                again.answer->frame);
    EXPECT_EQ(b.answer->frame->bytes, (B{0x10, 0x4D, 0x04, 0x3C, 0x4D, 0x02, 0x00}));
    EXPECT_EQ(b.atMs - start, 100u);
    EXPECT_EQ(a.answer->frame->bytes, (B{0x10, 0x4D, 0x04, 0x1A, 0x2B, 0x01, 0x23}));
    EXPECT_EQ(a.atMs - start, 300u);
    EXPECT_EQ(again.answer->frame->bytes, (B{0x10, 0x4D, 0x04, 0x1A, 0x2B, 0x04, 0x56}));
    EXPECT_EQ(again.atMs - start, 500u);
}

// A request ends at once when the port goes away (stopped, the port lost), the receiver stops or
// the port is closed (stopped, cancelled), and without waiting when its write fails.
TEST_F(AdapterLinkRequestTest, TheEndsThatComeAtOnce) {
    struct Case {
        const char* name;
        Answer::End end;
        JobEnd stopReason;
        std::uint32_t endsAtMs;
    };
    const Case cases[] = {
        {"a write failed", Answer::End::NotWritten, JobEnd::Completed, 0},
        {"the port lost", Answer::End::Stopped, JobEnd::PortLost, 30},
        {"the receiver stopped", Answer::End::Stopped, JobEnd::Cancelled, 50},
        {"the port closed", Answer::End::Stopped, JobEnd::Cancelled, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.restoreLine();
        if (!link.isOpen()) {
            ASSERT_TRUE(link.open("COM1"));
            ASSERT_TRUE(link.configure(1, 0, false));
        }
        link.startReceiver();
        const std::uint32_t start = clock.nowMs();
        FakeLink* device = ports.openDevice("COM1");
        const std::string name = c.name;
        if (name == "the port lost")
            model.dropLine(start + 30);
        if (name == "a write failed")
            device->setWriteFaults(WriteFaults::Call(device->writes().size() + 3));
        Asked asked;
        auto task = Ask(kAdcRequest, AdcReplyOf(kNode), 2700, asked);
        if (name == "a write failed") {
            EXPECT_TRUE(asked.answer.has_value()) << "ended before anything was awaited";
            device->setWriteFaults({});
        }
        Run(50);
        if (name == "the receiver stopped")
            link.stopReceiver();
        if (name == "the port closed")
            link.close();
        const bool ended = asked.answer.has_value();
        link.close();  // a request still waiting ends here, while its answer's place exists
        ASSERT_TRUE(ended);
        EXPECT_EQ(asked.answer->end, c.end);
        EXPECT_EQ(asked.answer->stopReason, c.stopReason);
        EXPECT_EQ(asked.atMs - start, c.endsAtMs);
        EXPECT_FALSE(asked.answer->frame.has_value());
    }
}

}  // namespace
}  // namespace pellicor
