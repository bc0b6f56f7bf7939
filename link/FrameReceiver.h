#pragma once
// The state machine that finds frames in the incoming byte stream. Two forms share it:
// the thread form (event-driven receiver) delivers a frame as soon as its last payload byte is
// in and drops the byte after a wrong direction byte; the synchronous form (a job's NextFrame wait)
// hunts for the start byte at once after a wrong direction byte and delivers only when the check
// byte behind a complete frame has been read. The check byte is never compared. Plain C++.
//
// Besides its events the receiver reports how it took each byte (took()), so that a recorder can
// tell the bytes of frames, their check bytes and the bytes that made no frame apart. The report
// changes nothing in what the receiver accepts or delivers.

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

    // How the last byte fed was taken.
    enum class Took {
        Skipped,    // dropped: hunting for a start byte, or the byte after a wrong direction byte
        Start,      // a start byte: a frame may begin
        Part,       // direction, command, length or payload of the frame being received
        Abandoned,  // a wrong direction byte: it and the start byte before it are no frame
        Check,      // the check byte of the frame just completed
    };

    explicit FrameReceiver(Form form);

    // Back to WaitStart with an empty assembly buffer.
    void reset();
    Event feed(std::uint8_t byte);

    // The frame that the last Completed or Delivered event refers to.
    const Frame& frame() const { return frame_; }
    State state() const { return state_; }
    Took took() const { return took_; }

  private:
    Form form_;
    State state_ = State::WaitStart;
    std::array<std::uint8_t, kFrameCapacity> assembly_{};
    std::size_t count_ = 0;
    std::uint8_t command_ = 0;
    std::uint8_t length_ = 0;
    bool pendingDelivery_ = false;
    bool afterFrame_ = false;  // SkipCheck follows a complete frame (not a wrong direction byte)
    Took took_ = Took::Skipped;
    Frame frame_;
};

}  // namespace pellicor
