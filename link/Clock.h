#pragma once
// Every wait, pause and time-out of the program goes through a Clock, so tests can run them on a
// virtual clock. Plain C++ (the real clock's timers are carried out by the Qt event loop).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace pellicor {

class Clock {
  public:
    using TimerId = std::uint64_t;

    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, wrapping like a 32-bit tick count.
    virtual std::uint32_t nowMs() const = 0;
    // Blocks the calling thread for ms milliseconds (no events are handled meanwhile).
    virtual void sleepMs(std::uint32_t ms) = 0;
    // Runs fn once, ms milliseconds from now, from the event loop of the calling thread.
    virtual TimerId callAfter(std::uint32_t ms, std::function<void()> fn) = 0;
    // Cancels a timer that has not run yet; unknown ids are ignored.
    virtual void cancel(TimerId id) = 0;
    // The date and time now, for time stamps (never for waits): milliseconds since
    // 1970-01-01 00:00 UTC.
    virtual std::int64_t wallMs() const = 0;
};

// The machine's monotonic clock; sleepMs really sleeps, timers are single-shot QTimers.
class RealClock final : public Clock {
  public:
    RealClock();
    ~RealClock() override;
    std::uint32_t nowMs() const override;
    void sleepMs(std::uint32_t ms) override;
    TimerId callAfter(std::uint32_t ms, std::function<void()> fn) override;
    void cancel(TimerId id) override;
    std::int64_t wallMs() const override;

  private:
    struct Timers;
    Timers* timers_;
};

// Time moves only when someone sleeps or advances it: a 2.7 s time-out takes microseconds.
// sleepMs only moves time, as a blocking sleep runs no timers; advance() plays the event loop:
// it moves time and runs the timers that fall due, in order. The wall clock moves with it, from
// the date and time set with setWallMs (1970-01-01 00:00 UTC unless set).
class VirtualClock final : public Clock {
  public:
    explicit VirtualClock(std::uint32_t startMs = 0) : now_(startMs) {}
    std::uint32_t nowMs() const override { return now_; }
    void sleepMs(std::uint32_t ms) override { now_ += ms; }
    TimerId callAfter(std::uint32_t ms, std::function<void()> fn) override {
        TimerId id = ++lastId_;
        timers_.emplace(std::make_pair(now_ + ms, id), std::move(fn));
        return id;
    }
    void cancel(TimerId id) override {
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->first.second == id) {
                timers_.erase(it);
                return;
            }
        }
    }
    // Moves time forward by ms, running every timer that falls due (also those it schedules).
    // A timer that sleeps moves time on past the end, and time stays there: it never goes back.
    void advance(std::uint32_t ms) {
        const std::uint32_t end = now_ + ms;
        runDueTimers(end);
        if (static_cast<std::int32_t>(end - now_) > 0)
            now_ = end;
    }
    std::int64_t wallMs() const override {
        return wallAtMark_ + static_cast<std::int64_t>(static_cast<std::uint32_t>(now_ - mark_));
    }
    // The wall clock reads ms (since 1970-01-01 00:00 UTC) now, and moves on with the clock.
    void setWallMs(std::int64_t ms) {
        wallAtMark_ = ms;
        mark_ = now_;
    }
    // Runs the timers already due at the current time.
    void runDueTimers() { runDueTimers(now_); }
    bool hasPendingTimers() const { return !timers_.empty(); }
    // When the next pending timer falls due.
    std::optional<std::uint32_t> nextTimerMs() const {
        if (timers_.empty())
            return std::nullopt;
        return timers_.begin()->first.first;
    }

  private:
    void runDueTimers(std::uint32_t until) {
        while (!timers_.empty() &&
               static_cast<std::int32_t>(timers_.begin()->first.first - until) <= 0) {
            auto it = timers_.begin();
            if (static_cast<std::int32_t>(it->first.first - now_) > 0)
                now_ = it->first.first;
            auto fn = std::move(it->second);
            timers_.erase(it);
            fn();
        }
    }

    std::uint32_t now_;
    std::uint32_t mark_ = now_;
    std::int64_t wallAtMark_ = 0;
    TimerId lastId_ = 0;
    std::map<std::pair<std::uint32_t, TimerId>, std::function<void()>> timers_;
};

}  // namespace pellicor
