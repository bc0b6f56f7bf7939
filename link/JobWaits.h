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
#include <vector>

#include "link/Clock.h"
#include "link/EventLink.h"
#include "link/Frame.h"
#include "link/FrameReceiver.h"
#include "link/FrameRecorder.h"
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

// What the waits on a link share: while one runs it holds the link's arrival handler and a timer
// for its bound, and it ends when Derived::drain() says it has what it waits for, when the bound
// passes, or when the job is stopped.
template <class Derived>
class LinkWait {
  public:
    LinkWait(EventLink& link, Clock& clock, JobStop& stop, std::uint32_t boundMs)
        : link_(link), clock_(clock), stop_(stop), boundMs_(boundMs) {}

    void await_suspend(std::coroutine_handle<> handle) {
        handle_ = handle;
        link_.setArrivalHandler([this] {
            if (static_cast<Derived*>(this)->drain())
                end();
        });
        timer_ = clock_.callAfter(boundMs_, [this] {
            timer_ = 0;
            end();
        });
        stop_.setWaker([this] { end(); });
    }

  protected:
    EventLink& link_;
    Clock& clock_;
    JobStop& stop_;

  private:
    void end() {
        link_.setArrivalHandler({});
        if (timer_ != 0)
            clock_.cancel(timer_);
        stop_.clearWaker();
        handle_.resume();
    }

    std::uint32_t boundMs_;
    Clock::TimerId timer_ = 0;
    std::coroutine_handle<> handle_;
};

// The next frame from the link, read with the synchronous form of the frame receiver: a frame
// counts once its check byte has been read, and the bound covers the whole wait (a check byte at
// 2699 ms of a 2700 ms bound counts, at 2700 ms it does not). Every wait starts afresh: a frame
// half received by an earlier wait is lost; bytes that arrive after the wait has ended stay on the
// link for the next reader. When a frame is complete lastFrame holds it, even if its check byte
// does not come in time. Resumes with the frame, or nothing (time-out, link closed, stopped).
// With a recorder, every byte read goes to it as the receiver took it, and the recorder hears
// that a receiver starts afresh when the wait begins.
class NextFrame : public LinkWait<NextFrame> {
  public:
    NextFrame(EventLink& link, Clock& clock, JobStop& stop, LastFrame& lastFrame,
              std::uint32_t boundMs, FrameRecorder* recorder = nullptr)
        : LinkWait(link, clock, stop, boundMs), lastFrame_(lastFrame), recorder_(recorder) {}
    bool await_ready();
    std::optional<Frame> await_resume() { return std::move(frame_); }

    // Reads what has arrived; true once a frame has been delivered.
    bool drain();

  private:
    LastFrame& lastFrame_;
    FrameRecorder* recorder_;
    FrameReceiver receiver_{FrameReceiver::Form::Synchronous};
    std::optional<Frame> frame_;
};

// Raw bytes from the link into buffer until count bytes are in or boundMs have passed (a byte
// arriving exactly at the bound is left on the link). Resumes with the number of bytes read.
class ReadBytes : public LinkWait<ReadBytes> {
  public:
    ReadBytes(EventLink& link, Clock& clock, JobStop& stop, std::span<std::uint8_t> buffer,
              std::size_t count, std::uint32_t boundMs)
        : LinkWait(link, clock, stop, boundMs),
          buffer_(buffer),
          count_(count < buffer.size() ? count : buffer.size()) {}
    bool await_ready();
    std::size_t await_resume() const noexcept { return filled_; }

    // Reads what has arrived; true once count bytes are in.
    bool drain();

  private:
    std::span<std::uint8_t> buffer_;
    std::size_t count_;
    std::size_t filled_ = 0;
};

// Raw bytes from the link for the whole bound: the first keep of them go into kept, every one is
// counted in received. The bound always runs out (nothing ends the wait early but a stop); what
// arrives exactly at the bound is for the caller to read. Resumes when the bound has passed or the
// job was stopped.
class CollectBytes : public LinkWait<CollectBytes> {
  public:
    CollectBytes(EventLink& link, Clock& clock, JobStop& stop, std::vector<std::uint8_t>& kept,
                 std::size_t keep, std::size_t& received, std::uint32_t boundMs)
        : LinkWait(link, clock, stop, boundMs), kept_(kept), keep_(keep), received_(received) {}
    bool await_ready();
    void await_resume() const noexcept {}

    // Reads what has arrived; never done before the bound.
    bool drain();

  private:
    std::vector<std::uint8_t>& kept_;
    std::size_t keep_;
    std::size_t& received_;
};

}  // namespace pellicor
