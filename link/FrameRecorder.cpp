#include "link/FrameRecorder.h"

#include <algorithm>

namespace pellicor {

namespace {
constexpr std::uint8_t kFrameStartByte = 0x02;
constexpr std::uint8_t kFromAdapterByte = 0x10;
constexpr std::size_t kFrameOverhead = 5;  // start, direction, command, length, check
}  // namespace

bool CheckByteRight(std::span<const std::uint8_t> frame) {
    // The size test comes first because it guards the read of frame[3].
    if (frame.size() < kFrameOverhead || frame.size() != frame[3] + kFrameOverhead)
        return false;
    std::uint8_t x = 0;
    // Start byte and check byte stay out of the sum: for 02 10 05 01 20 34 it is 10 ^ 05 ^ 01 ^ 20
    // = 34, which matches.
    for (std::size_t i = 1; i + 1 < frame.size(); ++i)
        x ^= frame[i];
    return x == frame.back();
}

FrameRecorder::FrameRecorder(Clock& clock) : clock_(clock) {
    frame_.reserve(kFrameOverhead + 255);
}

FrameRecorder::~FrameRecorder() {
    // The timer's callback holds this, so it must not outlive the recorder.
    if (runTimer_ != 0)
        clock_.cancel(runTimer_);
}

void FrameRecorder::Emit(std::int64_t timeMs, RecordDirection direction, RecordKind kind,
                         std::span<const std::uint8_t> bytes) {
    if (!sink_)
        return;
    record_.timeMs = timeMs;
    record_.direction = direction;
    record_.kind = kind;
    // A write longer than a record goes as consecutive records (nothing the program writes is).
    do {
        const std::span<const std::uint8_t> part =
            bytes.first(std::min(bytes.size(), kMaxRecordBytes));
        bytes = bytes.subspan(part.size());
        record_.badCheck = kind == RecordKind::Frame && !CheckByteRight(part);
        record_.bytes.assign(part.begin(), part.end());
        sink_(record_);
    } while (!bytes.empty());
}

void FrameRecorder::wrote(std::span<const std::uint8_t> bytes, RecordKind kind) {
    if (bytes.empty())
        return;
    Emit(clock_.wallMs(), RecordDirection::ToAdapter, kind, bytes);
}

void FrameRecorder::cutShort(std::span<const std::uint8_t> sent) {
    if (sent.empty())
        return;
    Emit(clock_.wallMs(), RecordDirection::ToAdapter, RecordKind::CutShort, sent);
}

void FrameRecorder::received(std::uint8_t byte, FrameReceiver::Took took) {
    using Took = FrameReceiver::Took;
    switch (took) {
        case Took::Skipped:
            // -1 means no earlier time is known, so a new run takes the current one.
            AddToRun({&byte, 1}, -1);
            return;
        case Took::Start:
            // A frame begun by a receiver that has restarted unreported.
            if (!frame_.empty())
                LoseFrame();
            frame_.assign(1, byte);
            frameMs_ = clock_.wallMs();
            return;
        case Took::Part:
            if (frame_.empty()) {  // a receiver that was not reported from its start
                frame_.push_back(kFrameStartByte);
                frameMs_ = clock_.wallMs();
            }
            frame_.push_back(byte);
            // A start byte with the direction byte behind it: a frame begins, the run before it
            // has ended.
            if (frame_.size() == 2 && byte == kFromAdapterByte)
                endRun();
            return;
        case Took::Abandoned:
            frame_.push_back(byte);
            AddToRun(frame_, frameMs_);
            frame_.clear();
            return;
        case Took::Check:
            frame_.push_back(byte);
            Emit(frameMs_, RecordDirection::FromAdapter, RecordKind::Frame, frame_);
            frame_.clear();
            return;
    }
}

void FrameRecorder::LoseFrame() {
    // From its direction byte on it was a frame; a start byte alone was skipped.
    if (frame_.size() >= 2) {
        endRun();
        Emit(frameMs_, RecordDirection::FromAdapter, RecordKind::CutShort, frame_);
    } else if (!frame_.empty()) {
        AddToRun(frame_, frameMs_);
    }
    frame_.clear();
}

void FrameRecorder::receiverRestarted() {
    // The order matters: a lone start byte joins the run here, and endRun then emits it.
    LoseFrame();
    endRun();
}

void FrameRecorder::AddToRun(std::span<const std::uint8_t> bytes, std::int64_t firstByteMs) {
    while (!bytes.empty()) {
        if (run_.empty()) {
            runMs_ = firstByteMs >= 0 ? firstByteMs : clock_.wallMs();
            runTimer_ = clock_.callAfter(kRunQuietMs, [this] { OnRunTimer(); });
        }
        lastSkipTick_ = clock_.nowMs();
        const std::size_t room = kMaxRecordBytes - run_.size();
        const std::span<const std::uint8_t> part = bytes.first(std::min(bytes.size(), room));
        run_.insert(run_.end(), part.begin(), part.end());
        bytes = bytes.subspan(part.size());
        firstByteMs = -1;  // the rest came later than the first byte
        // A full run is a record of its own; the next byte starts the next.
        if (run_.size() == kMaxRecordBytes)
            endRun();
    }
}

void FrameRecorder::OnRunTimer() {
    runTimer_ = 0;
    // Unsigned subtraction stays right when the tick count wraps. With a run begun at tick 100 and
    // its last byte at 115, the timer fires at 120, finds 5 ms of quiet and waits 15 more, ending
    // the run at 135.
    const std::uint32_t quiet = clock_.nowMs() - lastSkipTick_;
    if (quiet >= kRunQuietMs) {
        endRun();
        return;
    }
    runTimer_ = clock_.callAfter(kRunQuietMs - quiet, [this] { OnRunTimer(); });
}

void FrameRecorder::endRun() {
    if (runTimer_ != 0) {
        clock_.cancel(runTimer_);
        runTimer_ = 0;
    }
    if (run_.empty())
        return;
    Emit(runMs_, RecordDirection::FromAdapter, RecordKind::NotAFrame, run_);
    run_.clear();
}

}  // namespace pellicor
