// The recorder: byte streams read in chunks through the event-driven receiver and the job's
// synchronous wait, and the records they give; the writers' records (whole, byte by byte, cut
// short, raw data).

#include "link/FrameRecorder.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "link/Clock.h"
#include "link/FrameReceiver.h"
#include "link/JobWaits.h"
#include "link/ReceiveThreadProc.h"
#include "link/SendFrame.h"
#include "support/CoreTestApp.h"

namespace pellicor {
namespace {

using B = std::vector<std::uint8_t>;
constexpr auto kTo = RecordDirection::ToAdapter;
constexpr auto kFrom = RecordDirection::FromAdapter;

// A line that hands over the bytes given to it and takes writes until a chosen write fails.
class ChunkLink final : public EventLink {
  public:
    bool isOpen() const override { return true; }
    bool write(std::span<const std::uint8_t> bytes) override {
        if (failAtCall && ++calls >= *failAtCall)
            return false;
        written.insert(written.end(), bytes.begin(), bytes.end());
        return true;
    }
    std::optional<std::uint8_t> readByte(std::uint32_t) override {
        if (in.empty())
            return std::nullopt;
        const std::uint8_t b = in.front();
        in.pop_front();
        return b;
    }
    void setArrivalHandler(std::function<void()> handler) override { arrival = std::move(handler); }
    void arrive(const B& bytes) {
        in.insert(in.end(), bytes.begin(), bytes.end());
        if (arrival)
            arrival();
    }

    std::deque<std::uint8_t> in;
    B written;
    std::optional<int> failAtCall;
    int calls = 0;
    std::function<void()> arrival;
};

FrameRecord Rec(std::int64_t ms, RecordDirection dir, RecordKind kind, B bytes, bool bad = false) {
    return FrameRecord{ms, dir, kind, bad, std::move(bytes)};
}

struct StreamCase {
    std::string name;
    std::vector<B> reads;  // one read of the line every 10 ms, the first at 1000 ms
    std::vector<FrameRecord> records;
};

class RecorderStreams : public testing::TestWithParam<StreamCase> {};

TEST_P(RecorderStreams, GiveTheirRecords) {
    const StreamCase& c = GetParam();
    VirtualClock clock;
    clock.setWallMs(1000);
    FrameRecorder recorder(clock);
    std::vector<FrameRecord> records;
    recorder.setSink([&](const FrameRecord& r) { records.push_back(r); });
    ChunkLink link;
    FrameReceiver receiver(FrameReceiver::Form::Thread);
    std::vector<Frame> delivered;
    for (const B& read : c.reads) {
        link.in.insert(link.in.end(), read.begin(), read.end());
        ReceiveThreadProc(
            link, receiver, [&](const Frame& f) { delivered.push_back(f); }, &recorder);
        clock.advance(10);
    }
    recorder.receiverRestarted();  // the port closes
    EXPECT_EQ(records, c.records);

    // What the receiver delivers is the same with the recorder as without it.
    FrameReceiver plain(FrameReceiver::Form::Thread);
    std::vector<Frame> without;
    for (const B& read : c.reads) {
        link.in.insert(link.in.end(), read.begin(), read.end());
        ReceiveThreadProc(link, plain, [&](const Frame& f) { without.push_back(f); });
    }
    EXPECT_EQ(delivered, without);
}

const B kAdc = {0x02, 0x10, 0x4D, 0x04, 0x79, 0x6F, 0x01, 0xFF, 0xB1};
const B kAdcBad = {0x02, 0x10, 0x4D, 0x04, 0x79, 0x6F, 0x01, 0xFF, 0x00};
const B kType = {0x02, 0x10, 0x15, 0x03, 0x12, 0x34, 0x01, 0x21};

INSTANTIATE_TEST_SUITE_P(
    Table, RecorderStreams,
    testing::Values(
        StreamCase{"CleanFrames",
                   {{0x02, 0x10, 0x4D, 0x04, 0x79, 0x6F, 0x01, 0xFF, 0xB1, 0x02, 0x10, 0x15, 0x03,
                     0x12, 0x34, 0x01, 0x21}},
                   {Rec(1000, kFrom, RecordKind::Frame, kAdc),
                    Rec(1000, kFrom, RecordKind::Frame, kType)}},
        StreamCase{"BadCheckByte", {kAdcBad}, {Rec(1000, kFrom, RecordKind::Frame, kAdcBad, true)}},
        StreamCase{"GarbageBeforeAStartByte",
                   {{0xAA, 0xBB, 0x02, 0x10, 0x15, 0x03, 0x12, 0x34, 0x01, 0x21}},
                   {Rec(1000, kFrom, RecordKind::NotAFrame, {0xAA, 0xBB}),
                    Rec(1000, kFrom, RecordKind::Frame, kType)}},
        StreamCase{"GarbageAcrossReadsIsOneRun",
                   {{0xAA}, {0xBB, 0xCC}, {0x02, 0x10, 0x15, 0x03, 0x12, 0x34, 0x01, 0x21}},
                   {Rec(1000, kFrom, RecordKind::NotAFrame, {0xAA, 0xBB, 0xCC}),
                    Rec(1020, kFrom, RecordKind::Frame, kType)}},
        StreamCase{"FrameSplitAcrossReads",
                   {{0x02, 0x10, 0x4D}, {0x04, 0x79, 0x6F}, {0x01, 0xFF}, {0xB1}},
                   {Rec(1000, kFrom, RecordKind::Frame, kAdc)}},
        // A wrong direction byte: the start byte, it and the byte after it (here the next start
        // byte, so that frame is lost too) made no frame.
        StreamCase{"WrongDirectionByte",
                   {{0x02, 0x05, 0x02, 0x10, 0x15, 0x03, 0x12, 0x34, 0x01, 0x21}},
                   {Rec(1000, kFrom, RecordKind::NotAFrame,
                        {0x02, 0x05, 0x02, 0x10, 0x15, 0x03, 0x12, 0x34, 0x01, 0x21})}},
        StreamCase{"CheckByteInTheNextRead",
                   {{0x02, 0x10, 0x13, 0x00}, {0x03, 0xEE}},
                   {Rec(1000, kFrom, RecordKind::Frame, {0x02, 0x10, 0x13, 0x00, 0x03}),
                    Rec(1010, kFrom, RecordKind::NotAFrame, {0xEE})}},
        StreamCase{"FrameCutShortByTheClose",
                   {{0x02, 0x10, 0x4D, 0x04, 0x79}},
                   {Rec(1000, kFrom, RecordKind::CutShort, {0x02, 0x10, 0x4D, 0x04, 0x79})}},
        // Text streamed on the port: a run ends at 64 KiB and the next record starts, also in the
        // middle of a read; the frame behind it is whole.
        StreamCase{"ALongRunIsARecordPer64KiB",
                   {B(300'000, 0x41), B(70'000, 0x42), kType},
                   {Rec(1000, kFrom, RecordKind::NotAFrame, B(65'536, 0x41)),
                    Rec(1000, kFrom, RecordKind::NotAFrame, B(65'536, 0x41)),
                    Rec(1000, kFrom, RecordKind::NotAFrame, B(65'536, 0x41)),
                    Rec(1000, kFrom, RecordKind::NotAFrame, B(65'536, 0x41)),
                    Rec(1000, kFrom, RecordKind::NotAFrame,
                        [] {
                            B bytes(37'856, 0x41);
                            bytes.insert(bytes.end(), 27'680, 0x42);
                            return bytes;
                        }()),
                    Rec(1010, kFrom, RecordKind::NotAFrame, B(42'320, 0x42)),
                    Rec(1020, kFrom, RecordKind::Frame, kType)}}),
    [](const testing::TestParamInfo<StreamCase>& p) { return p.param.name; });

TEST(FrameRecorder, ARunEndsAfterTwentyQuietMilliseconds) {
    VirtualClock clock;
    FrameRecorder recorder(clock);
    std::vector<FrameRecord> records;
    recorder.setSink([&](const FrameRecord& r) { records.push_back(r); });
    recorder.received(0xAA, FrameReceiver::Took::Skipped);
    clock.advance(15);
    recorder.received(0xBB, FrameReceiver::Took::Skipped);
    clock.advance(19);
    EXPECT_TRUE(records.empty());
    clock.advance(1);  // 20 ms after 0xBB
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], Rec(0, kFrom, RecordKind::NotAFrame, {0xAA, 0xBB}));
}

// The job's wait reads with the synchronous receiver: each wait starts afresh, so a frame half
// received when a wait ended is cut short, and the check byte that follows later made no frame.
TEST(FrameRecorder, RecordsWhatTheJobsWaitsRead) {
    test::CoreTestApp();
    VirtualClock clock;
    FrameRecorder recorder(clock);
    std::vector<FrameRecord> records;
    recorder.setSink([&](const FrameRecord& r) { records.push_back(r); });
    ChunkLink link;
    LastFrame last;
    JobStop stop;
    std::optional<Frame> got;
    bool done = false;
    auto wait = [&]() -> QCoro::Task<> {
        got = co_await NextFrame(link, clock, stop, last, 2700, &recorder);
        done = true;
    };
    auto first = wait();
    link.arrive({0xEE, 0x02, 0x10, 0x15, 0x03, 0x12});
    clock.advance(2700);  // the time-out: the frame is not complete
    ASSERT_TRUE(done);
    EXPECT_FALSE(got);
    done = false;
    auto second = wait();  // a new wait: the half frame is lost
    link.arrive(kAdc);
    ASSERT_TRUE(done);
    ASSERT_TRUE(got);
    EXPECT_EQ(records, (std::vector<FrameRecord>{
                           Rec(0, kFrom, RecordKind::NotAFrame, {0xEE}),
                           Rec(0, kFrom, RecordKind::CutShort, {0x02, 0x10, 0x15, 0x03, 0x12}),
                           Rec(2700, kFrom, RecordKind::Frame, kAdc),
                       }));
}

TEST(FrameRecorder, WritesAreOneRecordEachAndAFailedByteWiseWriteIsCutShort) {
    VirtualClock clock;
    clock.setWallMs(5000);
    FrameRecorder recorder(clock);
    std::vector<FrameRecord> records;
    recorder.setSink([&](const FrameRecord& r) { records.push_back(r); });
    ChunkLink link;
    const B adc = {0x02, 0x00, 0x4D, 0x02, 0x79, 0x6F, 0x59};
    ASSERT_TRUE(WriteBytewise(link, adc, &recorder));  // seven writes, one record
    clock.advance(3);
    ASSERT_TRUE(WriteWhole(link, B{0x48, 0x69}, RecordKind::RawData, &recorder));
    ASSERT_TRUE(WriteWhole(link, B{}, RecordKind::RawData, &recorder));  // no bytes: no record
    // A write longer than 64 KiB is as many records.
    ASSERT_TRUE(WriteWhole(link, B(100'000, 0x55), RecordKind::RawData, &recorder));
    link.calls = 0;
    link.failAtCall = 4;  // the fourth byte's write fails
    EXPECT_FALSE(WriteBytewise(link, adc, &recorder));
    link.calls = 0;
    link.failAtCall = 1;
    EXPECT_FALSE(WriteBytewise(link, adc, &recorder));  // nothing went out: no record
    EXPECT_FALSE(SendFrame(link, 0x13, {}, &recorder));
    EXPECT_EQ(records, (std::vector<FrameRecord>{
                           Rec(5000, kTo, RecordKind::Frame, adc),
                           Rec(5003, kTo, RecordKind::RawData, {0x48, 0x69}),
                           Rec(5003, kTo, RecordKind::RawData, B(65'536, 0x55)),
                           Rec(5003, kTo, RecordKind::RawData, B(34'464, 0x55)),
                           Rec(5003, kTo, RecordKind::CutShort, {0x02, 0x00, 0x4D}),
                       }));
}

}  // namespace
}  // namespace pellicor
