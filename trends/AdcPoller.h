#pragma once
// Asks nodes for their ADC value on a schedule: one request after another in the given order,
// each written as the ADC button writes it, at least 100 ms apart, and the whole round again
// every period, counted from the start of one round to the start of the next on the Clock.
//
// The schedule is a grid fixed when polling starts: round k begins at start + k × period, and its
// i-th request is due i × 100 ms later. A request that runs late (a busy event loop) delays the
// rest of its round so that the 100 ms between requests hold, never the next round: nothing
// drifts. A round that cannot start on time (the loop was blocked past it) is skipped, so late
// requests never come in a burst. A period shorter than the nodes × 100 ms stretches to that, and
// stretched() says so.
//
// The poller never waits for replies (the receiver is the port's only reader): the session tells
// it of each ADC reply (noteReply), matched by short address. A node whose reply has not come by
// the time its next request is written is reported as missed. Polling pauses while a job runs (no
// requests; it resumes at the next slot of the grid at least 100 ms after its last request) and
// stops when the port closes or goes away, or a write fails, saying why.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "link/Clock.h"
#include "protocol/Commands.h"

namespace pellicor {

// Why polling stopped.
enum class PollStop {
    Asked,        // stop() was called
    NotOpen,      // start() found the port closed
    PortClosed,   // Close Port (or Refresh)
    PortLost,     // the port went away
    WriteFailed,  // a request could not be written
};

// The text the Trends window shows for a stop (empty for Asked).
QString PollStopText(PollStop reason);

class AdcPoller final : public QObject {
    Q_OBJECT
  public:
    // The smallest time between two requests.
    static constexpr std::uint32_t kGapMs = 100;

    struct Link {
        std::function<bool()> isOpen;
        // Writes one ADC request to the node; false when the write failed.
        std::function<bool(const ShortAddress&)> sendAdc;
        // The wall-clock time now, for the times reported with requests.
        std::function<std::int64_t()> wallMs;
    };

    AdcPoller(Clock& clock, Link link, QObject* parent = nullptr);
    ~AdcPoller() override;

    // Polls the nodes (in this order) every periodMs, starting at once (or 100 ms after the last
    // request, when that is later). While polling, this replaces the nodes and the period and
    // begins a new round. False when the port is not open (stopped(NotOpen) is emitted) or the
    // list is empty.
    bool start(std::vector<ShortAddress> nodes, std::uint32_t periodMs);
    // Stops; nothing is written afterwards. Emits stopped(reason) when it was polling.
    void stop(PollStop reason = PollStop::Asked);
    // A job runs: no requests until setPaused(false).
    void setPaused(bool paused);
    // An ADC reply of this node has come.
    void noteReply(const ShortAddress& node);

    bool running() const { return running_; }
    bool paused() const { return paused_; }
    const std::vector<ShortAddress>& nodes() const { return nodes_; }
    std::uint32_t periodMs() const { return periodMs_; }
    // The period the schedule keeps: periodMs, or the nodes × 100 ms when that is longer.
    std::uint32_t effectivePeriodMs() const;
    bool stretched() const { return effectivePeriodMs() > periodMs_; }
    // When the last request was written (the Clock's milliseconds), if any.
    std::optional<std::uint32_t> lastRequestMs() const;

  signals:
    void requestWritten(const pellicor::ShortAddress& node, qint64 wallMs);
    // The request written at requestWallMs got no reply before the node's next request.
    void missed(const pellicor::ShortAddress& node, qint64 requestWallMs);
    void stopped(pellicor::PollStop reason);
    // Started, stopped, paused or resumed.
    void stateChanged();

  private:
    std::int64_t Now();
    std::int64_t SlotTime(std::int64_t round, std::size_t index) const;
    // Moves the next request to the first slot of the grid (from the current one on) that is
    // not before from.
    void JumpTo(std::int64_t from);
    // Sets the timer for the next request: its slot, or notBefore when that is later.
    void Place(std::int64_t notBefore);
    void OnSlot();
    void CancelTimer();

    Clock& clock_;
    Link link_;
    std::vector<ShortAddress> nodes_;
    std::uint32_t periodMs_ = 0;
    bool running_ = false;
    bool paused_ = false;

    // Time on the Clock as a count that does not wrap.
    std::uint32_t lastTick_ = 0;
    std::int64_t elapsed_ = 0;

    std::int64_t startMs_ = 0;  // round 0 begins here
    std::int64_t round_ = 0;
    std::size_t index_ = 0;  // the next request's node
    std::optional<std::int64_t> lastWrite_;
    std::optional<Clock::TimerId> timer_;

    struct Awaiting {
        ShortAddress node;
        std::int64_t requestWallMs;
    };
    std::vector<Awaiting> awaiting_;  // requests written and not answered yet
};

}  // namespace pellicor
