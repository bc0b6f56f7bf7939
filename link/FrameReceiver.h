#pragma once
// The state machine that finds frames in the incoming byte stream. Two forms share it:
// the thread form (event-driven receiver) delivers a frame as soon as its last payload byte is
// in and drops the byte after a wrong direction byte; the synchronous form (a job's NextFrame wait)
// hunts for the start byte at once after a wrong direction byte and delivers only when the check
// byte behind a complete frame has been read. The check byte is never compared. Plain C++.

#include <array>
#include <cstdint>

#include "link/Frame.h"

namespace pellicor {

class FrameReceiver {
  public:
    enum class Form { Thread, Synchronous };
    enum class State { WaitStart, WaitDirection, WaitCommand, WaitLength, Payload, SkipCheck };
    enum class Event {
        None,       // nothing to report
        Completed,  // synchronous form: a frame is complete (see frame()); its check byte is due
        Delivered,  // a frame is to be handed on now (see frame())
    };

    explicit FrameReceiver(Form form);

    // Back to WaitStart with an empty assembly buffer.
    void reset();
    Event feed(std::uint8_t byte);

    // The frame that the last Completed or Delivered event refers to.
    const Frame& frame() const { return frame_; }
    State state() const { return state_; }

  private:
    Form form_;
    State state_ = State::WaitStart;
    std::array<std::uint8_t, kFrameCapacity> assembly_{};
    std::size_t count_ = 0;
    std::uint8_t command_ = 0;
    std::uint8_t length_ = 0;
    bool pendingDelivery_ = false;
    Frame frame_;
};

}  // namespace pellicor
