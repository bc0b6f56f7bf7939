#pragma once
// A link whose incoming bytes arrive at given times on a VirtualClock, and which records every
// write: the adapter's side played from a script, for tests and fuzzing. Plain C++.
//
// readByte(wait) moves the clock to the next byte's arrival when that falls within the wait, else
// by the whole wait, as a blocking read would (no timers run meanwhile). advanceUntil() plays the
// event loop instead: it moves the clock from event to event - a byte's arrival, a timer - runs
// the timers due and calls the arrival handler when bytes have arrived.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "link/Clock.h"
#include "link/EventLink.h"

namespace pellicor {

class ScriptedLink final : public EventLink {
  public:
    explicit ScriptedLink(VirtualClock& clock) : clock_(clock) {}

    // Bytes that arrive at the virtual time atMs (absolute, as the clock counts), after every
    // byte scripted before them.
    void arriveAt(std::uint32_t atMs, std::span<const std::uint8_t> bytes);
    void arriveAt(std::uint32_t atMs, std::initializer_list<std::uint8_t> bytes) {
        arriveAt(atMs, std::span<const std::uint8_t>(bytes.begin(), bytes.size()));
    }
    // Bytes that have already arrived.
    void arriveNow(std::span<const std::uint8_t> bytes) { arriveAt(clock_.nowMs(), bytes); }
    void arriveNow(std::initializer_list<std::uint8_t> bytes) { arriveAt(clock_.nowMs(), bytes); }

    void setOpen(bool open) { open_ = open; }
    // Write calls from the given one on (counting from 0) fail and write nothing.
    void failWritesFrom(std::size_t callIndex) { failFrom_ = callIndex; }
    // Runs fn on every write call that succeeds, with its bytes (an adapter answering).
    void onWrite(std::function<void(std::span<const std::uint8_t>)> fn) {
        onWrite_ = std::move(fn);
    }

    // Plays the event loop until done() holds or limitMs have passed; whether it holds.
    bool advanceUntil(const std::function<bool()>& done, std::uint32_t limitMs);

    // Every byte written, in order, and the bytes of each write call that succeeded.
    const std::vector<std::uint8_t>& written() const { return written_; }
    const std::vector<std::vector<std::uint8_t>>& writes() const { return writes_; }
    std::size_t writeCalls() const { return writeCalls_; }
    // Scripted bytes not read yet (whether or not they have arrived).
    std::size_t unread() const { return pending_.size(); }

    bool isOpen() const override { return open_; }
    bool write(std::span<const std::uint8_t> bytes) override;
    std::optional<std::uint8_t> readByte(std::uint32_t waitMs) override;
    void setArrivalHandler(std::function<void()> handler) override {
        arrival_ = std::move(handler);
    }

  private:
    struct Arrival {
        std::uint32_t atMs;
        std::uint8_t byte;
    };
    bool dueNow() const;
    // Calls the arrival handler while bytes are due and it takes some.
    void announce();

    VirtualClock& clock_;
    std::deque<Arrival> pending_;
    bool open_ = true;
    std::size_t failFrom_ = SIZE_MAX;
    std::size_t writeCalls_ = 0;
    std::vector<std::uint8_t> written_;
    std::vector<std::vector<std::uint8_t>> writes_;
    std::function<void()> arrival_;
    std::function<void(std::span<const std::uint8_t>)> onWrite_;
};

}  // namespace pellicor
