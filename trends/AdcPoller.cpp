/*
 * Runs the polling grid as a chain of one-shot timers: at most one is pending, and a slot that
 * fires writes one request and sets the timer for the next. Slot times are computed from the
 * start, the round and the index, not from the previous request, so lateness does not add up. Link
 * calls and signals can lead back into the object, so running_ and paused_ are checked again after
 * them. What is still in awaiting_ at a node's next slot is reported as missed.
 */
#include "trends/AdcPoller.h"

#include <algorithm>

namespace pellicor {

QString PollStopText(PollStop reason) {
    switch (reason) {
        case PollStop::Asked:
            return {};
        case PollStop::NotOpen:
            return QStringLiteral("Polling needs an open port: press \"Open Port\" first");
        case PollStop::PortClosed:
            return QStringLiteral("Polling stopped: the port was closed");
        case PollStop::PortLost:
            return QStringLiteral("Polling stopped: the port is gone");
        case PollStop::WriteFailed:
            return QStringLiteral("Polling stopped: writefile error");
    }
    return {};
}

AdcPoller::AdcPoller(Clock& clock, Link link, QObject* parent)
    : QObject(parent), clock_(clock), link_(std::move(link)), lastTick_(clock.nowMs()) {}

// The timer's callback captures this, so it must not outlive the object.
AdcPoller::~AdcPoller() {
    CancelTimer();
}

std::int64_t AdcPoller::Now() {
    const std::uint32_t tick = clock_.nowMs();
    // Unsigned subtraction gives the right step across a wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    // It holds only if calls are less than a full wrap (about 49.7 days) apart.
    elapsed_ += static_cast<std::uint32_t>(tick - lastTick_);
    lastTick_ = tick;
    return elapsed_;
}

// With 15 nodes and a period of 1000 ms this gives 1500 ms.
std::uint32_t AdcPoller::effectivePeriodMs() const {
    const auto least = static_cast<std::uint64_t>(nodes_.size()) * kGapMs;
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(periodMs_, least));
}

std::optional<std::uint32_t> AdcPoller::lastRequestMs() const {
    if (!lastWrite_)
        return std::nullopt;
    // Back from the count to the Clock's milliseconds (which wrap).
    return static_cast<std::uint32_t>(lastTick_ -
                                      static_cast<std::uint32_t>(elapsed_ - *lastWrite_));
}

std::int64_t AdcPoller::SlotTime(std::int64_t round, std::size_t index) const {
    return startMs_ + round * static_cast<std::int64_t>(effectivePeriodMs()) +
           static_cast<std::int64_t>(index) * kGapMs;
}

bool AdcPoller::start(std::vector<ShortAddress> nodes, std::uint32_t periodMs) {
    // An empty list changes nothing: polling that is already running goes on.
    if (nodes.empty())
        return false;
    if (!link_.isOpen()) {
        if (running_) {
            stop(PollStop::NotOpen);
        } else {
            emit stopped(PollStop::NotOpen);
        }
        return false;
    }
    CancelTimer();
    nodes_ = std::move(nodes);
    periodMs_ = std::max<std::uint32_t>(periodMs, 1);
    std::int64_t begin = Now();
    // The gap also holds across a restart, so replacing the nodes while polling cannot bring two
    // requests too close together.
    if (lastWrite_)
        begin = std::max(begin, *lastWrite_ + kGapMs);
    startMs_ = begin;
    round_ = 0;
    index_ = 0;
    running_ = true;
    // While paused only the grid is fixed; setPaused(false) then places the first request.
    if (!paused_)
        Place(begin);
    emit stateChanged();
    return true;
}

void AdcPoller::stop(PollStop reason) {
    if (!running_)
        return;
    // The timer and the state are cleared before the signals, so a handler already sees polling as
    // stopped.
    CancelTimer();
    running_ = false;
    awaiting_.clear();
    emit stopped(reason);
    emit stateChanged();
}

void AdcPoller::setPaused(bool paused) {
    if (paused == paused_)
        return;
    paused_ = paused;
    if (paused_) {
        CancelTimer();
    } else if (running_) {
        // The next slot of the grid, at least the gap after the last request.
        std::int64_t from = Now();
        if (lastWrite_)
            from = std::max(from, *lastWrite_ + kGapMs);
        JumpTo(from);
        Place(from);
    }
    if (running_)
        emit stateChanged();
}

void AdcPoller::noteReply(const ShortAddress& node) {
    const auto found = std::find_if(awaiting_.begin(), awaiting_.end(),
                                    [&node](const Awaiting& a) { return a.node == node; });
    if (found != awaiting_.end())
        awaiting_.erase(found);
}

void AdcPoller::JumpTo(std::int64_t from) {
    if (SlotTime(round_, index_) >= from)
        return;
    const auto period = static_cast<std::int64_t>(effectivePeriodMs());
    const std::int64_t since = from - startMs_;
    std::int64_t round = since / period;
    const std::int64_t within = since - round * period;
    // Rounds up to the next slot. With 5 nodes, a period of 1000 and from 2130 ms after the start,
    // the round is 2 and the index (130 + 99) / 100 = 2, the slot at 2200. At 2450 the index would
    // be 5, past the last node, so round 3 begins instead.
    auto index = static_cast<std::size_t>((within + kGapMs - 1) / kGapMs);
    if (index >= nodes_.size()) {
        ++round;
        index = 0;
    }
    round_ = round;
    index_ = index;
}

void AdcPoller::Place(std::int64_t notBefore) {
    // Late requests delay the rest of their round; a round whose next one is due already is
    // given up, so the grid holds and nothing comes in a burst.
    std::int64_t due = 0;
    for (;;) {
        // With 3 nodes, a period of 300 and the slot at 200 still open, a notBefore of 310 lies
        // past the next round's start at 300. The loop moves to round 1, node 0, due at 310.
        due = std::max(SlotTime(round_, index_), notBefore);
        if (due < SlotTime(round_ + 1, 0))
            break;
        ++round_;
        index_ = 0;
    }
    const std::int64_t now = Now();
    const auto delay = static_cast<std::uint32_t>(std::max<std::int64_t>(0, due - now));
    timer_ = clock_.callAfter(delay, [this] {
        // The timer has fired, so its id is dropped first; OnSlot may store a new one.
        timer_.reset();
        OnSlot();
    });
}

void AdcPoller::OnSlot() {
    if (!running_ || paused_)
        return;
    if (!link_.isOpen()) {
        stop(PollStop::PortClosed);
        return;
    }
    // Woken after the next round should have begun (the event loop was held up): the requests
    // that are past are given up, and polling goes on at the next slot of the grid.
    if (const std::int64_t now = Now(); now >= SlotTime(round_ + 1, 0)) {
        const std::int64_t from = lastWrite_ ? std::max(now, *lastWrite_ + kGapMs) : now;
        JumpTo(from);
        Place(from);
        return;
    }
    // A copy, because a handler of the signals below may replace nodes_.
    const ShortAddress node = nodes_[index_];
    const auto waiting = std::find_if(awaiting_.begin(), awaiting_.end(),
                                      [&node](const Awaiting& a) { return a.node == node; });
    if (waiting != awaiting_.end()) {
        const qint64 requested = waiting->requestWallMs;
        // Erased before the signal, since a handler may change awaiting_ and make the iterator
        // invalid.
        awaiting_.erase(waiting);
        emit missed(node, requested);
        // If the handler paused polling, index_ has not moved, so this node's request is still the
        // next one.
        if (!running_ || paused_)
            return;
    }
    const std::int64_t now = Now();
    const qint64 wall = link_.wallMs ? link_.wallMs() : clock_.wallMs();
    if (!link_.sendAdc(node)) {
        stop(PollStop::WriteFailed);
        return;
    }
    if (!running_)
        return;  // the port went away during the write and stopped polling
    lastWrite_ = now;
    awaiting_.push_back({node, wall});
    if (++index_ >= nodes_.size()) {
        index_ = 0;
        ++round_;
    }
    if (!paused_)
        Place(now + kGapMs);
    // Emitted last, when the schedule is complete, so a handler may stop or restart polling.
    emit requestWritten(node, wall);
}

void AdcPoller::CancelTimer() {
    if (timer_) {
        clock_.cancel(*timer_);
        timer_.reset();
    }
}

}  // namespace pellicor
