#include "link/Request.h"

#include "link/JobWaits.h"
#include "link/SendFrame.h"

namespace pellicor {

ReplyMatch ReplyMatch::AnyFrame() {
    return ReplyMatch{};
}

ReplyMatch ReplyMatch::Command(std::uint8_t command) {
    ReplyMatch match;
    match.command_ = command;
    return match;
}

ReplyMatch ReplyMatch::Command(std::uint8_t command, ShortAddress from) {
    ReplyMatch match = Command(command);
    match.from_ = from;
    return match;
}

ReplyMatch ReplyMatch::RawBytes(std::size_t count, std::uint32_t settleMs) {
    ReplyMatch match;
    match.form_ = Form::RawCount;
    match.count_ = count;
    match.settleMs_ = settleMs;
    return match;
}

ReplyMatch ReplyMatch::RawFor(std::size_t keep) {
    ReplyMatch match;
    match.form_ = Form::RawFor;
    match.count_ = keep;
    return match;
}

ReplyMatch ReplyMatch::withPayloadAtLeast(std::size_t bytes) const {
    ReplyMatch match = *this;
    match.minPayload_ = bytes;
    return match;
}

bool ReplyMatch::matches(const Frame& frame) const {
    if (form_ != Form::Frame)
        return false;
    if (command_ && frame.command() != *command_)
        return false;
    // The payload starts at byte 3, after direction, command and length.
    if (minPayload_ > 0 && (frame.length() < minPayload_ || frame.bytes.size() < 3 + minPayload_))
        return false;
    if (from_) {
        // The payload starts at byte 3, after direction, command and length.
        if (frame.length() < 2 || frame.bytes.size() < 5)
            return false;
        if (frame.bytes[3] != (*from_)[0] || frame.bytes[4] != (*from_)[1])
            return false;
    }
    return true;
}

QCoro::Task<Answer> Request(RequestLink on, std::vector<std::uint8_t> request, ReplyMatch match,
                            std::uint32_t boundMs) {
    Answer answer;
    const bool written = WriteWhole(on.link, request, RecordKind::Frame, on.recorder);

    if (match.form() == ReplyMatch::Form::Frame) {
        if (!written) {
            answer.end = Answer::End::NotWritten;
            co_return answer;
        }
        LastFrame scratch;
        LastFrame& last = on.lastFrame != nullptr ? *on.lastFrame : scratch;
        const std::uint32_t start = on.clock.nowMs();
        for (;;) {
            const std::uint32_t spent = on.clock.nowMs() - start;
            if (spent >= boundMs)
                break;
            std::optional<Frame> frame =
                co_await NextFrame(on.link, on.clock, on.stop, last, boundMs - spent, on.recorder);
            if (on.stop.stopped())
                break;
            if (!frame)
                break;  // the bound passed, or the link closed
            if (match.matches(*frame)) {
                answer.end = Answer::End::Replied;
                answer.frame = std::move(frame);
                answer.arrivedMs = on.clock.wallMs();
                co_return answer;
            }
        }
    } else if (match.form() == ReplyMatch::Form::RawCount) {
        answer.raw.assign(match.count(), 0);
        if (co_await Pause(on.clock, on.stop, match.settleMs())) {
            answer.received =
                co_await ReadBytes(on.link, on.clock, on.stop, answer.raw, match.count(), boundMs);
        }
        answer.raw.resize(answer.received);
        if (answer.received > 0)
            answer.end = Answer::End::Replied;
    } else {
        answer.raw.reserve(match.count());
        co_await CollectBytes(on.link, on.clock, on.stop, answer.raw, match.count(),
                              answer.received, boundMs);
        if (!on.stop.stopped() && on.link.isOpen()) {
            // Bytes in by the bound that no arrival has reported yet.
            while (const auto byte = on.link.readByte(0)) {
                ++answer.received;
                if (answer.raw.size() < match.count())
                    answer.raw.push_back(*byte);
            }
        }
        if (answer.received > 0)
            answer.end = Answer::End::Replied;
    }
    if (on.stop.stopped()) {
        answer.end = Answer::End::Stopped;
        answer.stopReason = on.stop.reason();
    } else if (!written && answer.end != Answer::End::Replied)
        answer.end = Answer::End::NotWritten;
    co_return answer;
}

}  // namespace pellicor
