#pragma once
// Every wait, pause and time-out of the program goes through a Clock, so tests can run them on a
// virtual clock. Plain C++.

#include <cstdint>

namespace pellicor {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start, wrapping like a 32-bit tick count.
    virtual std::uint32_t nowMs() const = 0;
    // Pauses the calling thread for ms milliseconds.
    virtual void sleepMs(std::uint32_t ms) = 0;
};

// The machine's monotonic clock; sleepMs really sleeps.
class RealClock final : public Clock {
public:
    std::uint32_t nowMs() const override;
    void sleepMs(std::uint32_t ms) override;
};

// Time moves only when someone sleeps or advances it: a 2.7 s time-out takes microseconds.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(std::uint32_t startMs = 0) : now_(startMs) {}
    std::uint32_t nowMs() const override { return now_; }
    void sleepMs(std::uint32_t ms) override { now_ += ms; }
    void advanceTo(std::uint32_t ms) {
        if (static_cast<std::int32_t>(ms - now_) > 0) now_ = ms;
    }

private:
    std::uint32_t now_;
};

}  // namespace pellicor
