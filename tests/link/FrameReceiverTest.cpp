// The frame receiver's state machine in both forms: the event-driven (thread) form hands a frame
// on as soon as it is whole, the synchronous form once its check byte has been read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/FrameReceiver.h"

namespace pellicor {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Form = FrameReceiver::Form;
using Event = FrameReceiver::Event;

// Feeds every byte and collects the frames delivered, in order. For the synchronous form it also
// checks that each delivered frame was first reported complete, with the same bytes.
std::vector<Bytes> Deliveries(Form form, const Bytes& stream) {
    FrameReceiver receiver(form);
    std::vector<Bytes> delivered;
    std::optional<Bytes> completed;
    for (const std::uint8_t byte : stream) {
        switch (receiver.feed(byte)) {
            case Event::Completed:
                EXPECT_EQ(form, Form::Synchronous);
                EXPECT_FALSE(completed) << "completed twice without a delivery";
                completed = receiver.frame().bytes;
                break;
            case Event::Delivered:
                if (form == Form::Synchronous) {
                    EXPECT_EQ(completed, receiver.frame().bytes);
                    completed.reset();
                }
                delivered.push_back(receiver.frame().bytes);
                break;
            case Event::None:
                break;
        }
    }
    return delivered;
}

struct StreamCase {
    std::string name;
    Bytes stream;
    std::vector<Bytes> thread;       // frames the thread form delivers
    std::vector<Bytes> synchronous;  // frames the synchronous form delivers
};

class ReceiverStreams : public testing::TestWithParam<StreamCase> {};

TEST_P(ReceiverStreams, DeliverTheExpectedFrames) {
    const StreamCase& c = GetParam();
    EXPECT_EQ(Deliveries(Form::Thread, c.stream), c.thread);
    EXPECT_EQ(Deliveries(Form::Synchronous, c.stream), c.synchronous);
}

const Bytes kAdc = {0x10, 0x4D, 0x04, 0x79, 0x6F, 0x01, 0xFF};
const Bytes kAdcOnLine = {0x02, 0x10, 0x4D, 0x04, 0x79, 0x6F, 0x01, 0xFF, 0xB1};

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<StreamCase> Streams() {
    std::vector<StreamCase> cases = {
        {"GarbageBeforeAFrame",
         Concat({{0x55, 0xAA, 0x10, 0x13, 0x00}, kAdcOnLine}),
         {kAdc},
         {kAdc}},
        {"OnePayloadByte",
         {0x02, 0x10, 0x43, 0x01, 0x7E, 0x33},
         {{0x10, 0x43, 0x01, 0x7E}},
         {{0x10, 0x43, 0x01, 0x7E}}},
        {"ZeroLengthThenAFrame",
         Concat({{0x02, 0x10, 0x13, 0x00, 0x99}, kAdcOnLine}),
         {{0x10, 0x13, 0x00}, kAdc},
         {{0x10, 0x13, 0x00}, kAdc}},
        {"TwoZeroLengthFramesThenAFrame",
         Concat({{0x02, 0x10, 0x01, 0x00, 0x11, 0x02, 0x10, 0x02, 0x00, 0x12}, kAdcOnLine}),
         {{0x10, 0x01, 0x00}, {0x10, 0x02, 0x00}, kAdc},
         {{0x10, 0x01, 0x00}, {0x10, 0x02, 0x00}, kAdc}},
        {"BurstInOrder",
         Concat({kAdcOnLine, {0x02, 0x10, 0x15, 0x03, 0x12, 0x34, 0x02, 0x00}, kAdcOnLine}),
         {kAdc, {0x10, 0x15, 0x03, 0x12, 0x34, 0x02}, kAdc},
         {kAdc, {0x10, 0x15, 0x03, 0x12, 0x34, 0x02}, kAdc}},
        // The thread form drops 05 and the byte after it, the frame's start byte.
        {"WrongDirectionThenAFrame", Concat({{0x02, 0x05}, kAdcOnLine}), {}, {kAdc}},
        {"WrongDirectionThenOneByteThenAFrame",
         Concat({{0x02, 0x05, 0xEE}, kAdcOnLine}),
         {kAdc},
         {kAdc}},
        // A request echoed back (direction 00) is not an incoming frame.
        {"RequestDirectionIsNoFrame", {0x02, 0x00, 0x13, 0x00, 0x13}, {}, {}},
        // A check byte of 02 is dropped, not taken for a start byte.
        {"CheckByteLooksLikeAStart",
         Concat({{0x02, 0x10, 0x12, 0x00, 0x02}, kAdcOnLine}),
         {{0x10, 0x12, 0x00}, kAdc},
         {{0x10, 0x12, 0x00}, kAdc}},
        // Start and direction bytes inside a payload are payload.
        {"StartBytesInsideThePayload",
         {0x02, 0x10, 0x43, 0x03, 0x02, 0x10, 0x02, 0x00},
         {{0x10, 0x43, 0x03, 0x02, 0x10, 0x02}},
         {{0x10, 0x43, 0x03, 0x02, 0x10, 0x02}}},
        // The thread form hands the frame on before its check byte comes; the synchronous form
        // waits for it.
        {"CheckByteMissing", {0x02, 0x10, 0x43, 0x01, 0x7E}, {{0x10, 0x43, 0x01, 0x7E}}, {}},
        {"HalfAFrame", {0x02, 0x10, 0x43, 0x05, 0x01}, {}, {}},
    };
    // The check byte is never compared: every value of it gives the same frame.
    for (unsigned check : {0x00u, 0x3Du, 0xFFu}) {
        cases.push_back({"CheckByte" + std::to_string(check),
                         {0x02, 0x10, 0x43, 0x01, 0x7E, static_cast<std::uint8_t>(check)},
                         {{0x10, 0x43, 0x01, 0x7E}},
                         {{0x10, 0x43, 0x01, 0x7E}}});
    }
    // Length bytes beyond what a 250-byte buffer holds are received whole.
    for (unsigned n = 247; n <= 255; ++n) {
        Bytes frame = {0x10, 0x46, static_cast<std::uint8_t>(n)};
        for (unsigned i = 0; i < n; ++i)
            frame.push_back(static_cast<std::uint8_t>(i * 7 + n));
        Bytes line = Concat({{0x02}, frame, {0xA5}, kAdcOnLine});
        cases.push_back({"Length" + std::to_string(n), line, {frame, kAdc}, {frame, kAdc}});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Frames, ReceiverStreams, testing::ValuesIn(Streams()),
                         [](const testing::TestParamInfo<StreamCase>& p) { return p.param.name; });

TEST(FrameReceiver, StatesAroundAFrame) {
    using State = FrameReceiver::State;
    FrameReceiver thread(Form::Thread);
    FrameReceiver sync(Form::Synchronous);
    for (const std::uint8_t byte : Bytes{0x02, 0x10, 0x43, 0x00}) {
        thread.feed(byte);
        sync.feed(byte);
    }
    EXPECT_EQ(thread.state(), State::SkipCheck);
    EXPECT_EQ(sync.state(), State::SkipCheck);
    thread.feed(0x53);
    EXPECT_EQ(sync.feed(0x53), Event::Delivered);
    EXPECT_EQ(thread.state(), State::WaitStart);
    EXPECT_EQ(sync.state(), State::WaitStart);

    // reset forgets a half-received frame.
    for (const std::uint8_t byte : Bytes{0x02, 0x10, 0x43, 0x02, 0x01})
        sync.feed(byte);
    EXPECT_EQ(sync.state(), State::Payload);
    sync.reset();
    EXPECT_EQ(sync.state(), State::WaitStart);
    EXPECT_EQ(sync.feed(0x01), Event::None);
    EXPECT_EQ(sync.state(), State::WaitStart);
}

}  // namespace
}  // namespace pellicor
