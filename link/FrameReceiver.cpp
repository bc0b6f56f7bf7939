#include "link/FrameReceiver.h"

namespace pellicor {

FrameReceiver::FrameReceiver(Form form) : form_(form) {}

void FrameReceiver::reset() {
    state_ = State::WaitStart;
    assembly_.fill(0);
    count_ = 0;
    command_ = 0;
    length_ = 0;
    pendingDelivery_ = false;
    afterFrame_ = false;
    took_ = Took::Skipped;
    frame_ = Frame{};
}

FrameReceiver::Event FrameReceiver::feed(std::uint8_t byte) {
    // The frame is whole: hand it on (thread form) or hold it until its check byte has been
    // read (synchronous form).
    auto complete = [this] {
        frame_.bytes.assign(assembly_.begin(),
                            assembly_.begin() + static_cast<std::ptrdiff_t>(count_));
        assembly_.fill(0);
        count_ = 0;
        state_ = State::SkipCheck;
        afterFrame_ = true;
        if (form_ == Form::Thread)
            return Event::Delivered;
        pendingDelivery_ = true;
        return Event::Completed;
    };

    switch (state_) {
        case State::WaitStart:
            if (byte == kFrameStart) {
                state_ = State::WaitDirection;
                took_ = Took::Start;
            } else {
                took_ = Took::Skipped;
            }
            return Event::None;

        case State::WaitDirection:
            if (byte == kDirectionFromAdapter) {
                state_ = State::WaitCommand;
                took_ = Took::Part;
            } else {
                took_ = Took::Abandoned;
                // The thread form also drops the byte after a wrong direction byte; the
                // synchronous form hunts for the next start byte at once.
                state_ = form_ == Form::Thread ? State::SkipCheck : State::WaitStart;
            }
            return Event::None;

        case State::WaitCommand:
            took_ = Took::Part;
            command_ = byte;
            state_ = State::WaitLength;
            return Event::None;

        case State::WaitLength:
            took_ = Took::Part;
            length_ = byte;
            assembly_[0] = kDirectionFromAdapter;
            assembly_[1] = command_;
            assembly_[2] = length_;
            count_ = 3;
            if (length_ == 0)
                return complete();
            state_ = State::Payload;
            return Event::None;

        case State::Payload:
            // count_ < length_ + 3 <= kFrameCapacity here: every length byte fits.
            took_ = Took::Part;
            assembly_[count_++] = byte;
            if (count_ == static_cast<std::size_t>(length_) + 3)
                return complete();
            return Event::None;

        case State::SkipCheck:
            // The check byte (never compared), or the byte after a wrong direction byte.
            took_ = afterFrame_ ? Took::Check : Took::Skipped;
            afterFrame_ = false;
            state_ = State::WaitStart;
            if (pendingDelivery_) {
                pendingDelivery_ = false;
                return Event::Delivered;
            }
            return Event::None;
    }
    return Event::None;
}

}  // namespace pellicor
