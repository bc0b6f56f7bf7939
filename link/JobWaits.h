#pragma once
// The waits of a job (see link/Job.h), to be co_awaited in its body. Each waits on the event
// loop - for a Clock timer, for the link's arrival handler - and ends early, at once, when the job
// is stopped; the job then sees stopped() and ends.
//
//   if (!co_await Pause(clock, stop, 377)) co_return ...;        // false: stopped
//   std::optional<Frame> reply = co_await NextFrame(port, clock, stop, lastFrame, 2700);
//   std::size_t got = co_await ReadBytes(port, clock, stop, buffer, 20, 1000);
//
// Only one wait of a job runs at a time; while it runs it is the link's only reader (it holds the
// arrival handler).

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "link/Clock.h"
#include "link/EventLink.h"
#include "link/Frame.h"
#include "link/FrameReceiver.h"
#include "link/Job.h"

namespace pellicor {

// A pause of ms milliseconds on the clock. Resumes with true when the time has passed, false when
// the job was stopped. A pause of 0 does not wait.
class Pause {
  public:
    Pause(Clock& clock, JobStop& stop, std::uint32_t ms) : clock_(clock), stop_(stop), ms_(ms) {}
    bool await_ready() const noexcept { return stop_.stopped() || ms_ == 0; }
    void await_suspend(std::coroutine_handle<> handle);
    bool await_resume() const noexcept { return !stop_.stopped(); }

  private:
    void end();

    Clock& clock_;
    JobStop& stop_;
    std::uint32_t ms_;
    Clock::TimerId timer_ = 0;
    std::coroutine_handle<> handle_;
};

// The next frame from the link, read with the synchronous form of the frame receiver: a frame
// counts once its check byte has been read, and the bound covers the whole wait (a check byte at
// 2699 ms of a 2700 ms bound counts, at 2700 ms it does not). Every wait starts afresh: a frame
// half received by an earlier wait is lost; bytes that arrive after the wait has ended stay on the
// link for the next reader. When a frame is complete lastFrame holds it, even if its check byte
// does not come in time. Resumes with the frame, or nothing (time-out, link closed, stopped).
class NextFrame {
  public:
    NextFrame(EventLink& link, Clock& clock, JobStop& stop, LastFrame& lastFrame,
              std::uint32_t boundMs)
        : link_(link), clock_(clock), stop_(stop), lastFrame_(lastFrame), boundMs_(boundMs) {}
    bool await_ready();
    void await_suspend(std::coroutine_handle<> handle);
    std::optional<Frame> await_resume() { return std::move(frame_); }

  private:
    // Reads what has arrived; true once a frame has been delivered.
    bool drain();
    void end();

    EventLink& link_;
    Clock& clock_;
    JobStop& stop_;
    LastFrame& lastFrame_;
    std::uint32_t boundMs_;
    FrameReceiver receiver_{FrameReceiver::Form::Synchronous};
    std::optional<Frame> frame_;
    Clock::TimerId timer_ = 0;
    std::coroutine_handle<> handle_;
};

// Raw bytes from the link into buffer until count bytes are in or boundMs have passed (a byte
// arriving exactly at the bound is left on the link). Resumes with the number of bytes read.
class ReadBytes {
  public:
    ReadBytes(EventLink& link, Clock& clock, JobStop& stop, std::span<std::uint8_t> buffer,
              std::size_t count, std::uint32_t boundMs)
        : link_(link),
          clock_(clock),
          stop_(stop),
          buffer_(buffer),
          count_(count < buffer.size() ? count : buffer.size()),
          boundMs_(boundMs) {}
    bool await_ready();
    void await_suspend(std::coroutine_handle<> handle);
    std::size_t await_resume() const noexcept { return filled_; }

  private:
    bool drain();  // true once count bytes are in
    void end();

    EventLink& link_;
    Clock& clock_;
    JobStop& stop_;
    std::span<std::uint8_t> buffer_;
    std::size_t count_;
    std::uint32_t boundMs_;
    std::size_t filled_ = 0;
    Clock::TimerId timer_ = 0;
    std::coroutine_handle<> handle_;
};

}  // namespace pellicor
