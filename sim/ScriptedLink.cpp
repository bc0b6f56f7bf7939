/*
 * Plays scripted bytes against a virtual clock. Arrivals wait in one queue, each byte with its
 * time, and just the front is examined, so a byte scripted with an earlier time than its
 * predecessor still waits behind it. Bytes leave the queue through readByte(), called directly or
 * from the arrival handler that advanceUntil() triggers.
 */
#include "sim/ScriptedLink.h"

#include <algorithm>

namespace pellicor {

namespace {
// The unsigned difference read as signed survives the wrap: at 5 with now 0xFFFFFFFE gives 7, not
// yet due. Times must lie less than 2^31 ms apart.
bool DueBy(std::uint32_t at, std::uint32_t now) {
    return static_cast<std::int32_t>(at - now) <= 0;
}
}  // namespace

void ScriptedLink::arriveAt(std::uint32_t atMs, std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes)
        pending_.push_back({atMs, byte});
}

bool ScriptedLink::write(std::span<const std::uint8_t> bytes) {
    // Failed calls count too, so failWritesFrom(2) refuses the third call whatever became of the
    // first two.
    const std::size_t call = writeCalls_++;
    if (!open_ || call >= failFrom_)
        return false;
    written_.insert(written_.end(), bytes.begin(), bytes.end());
    writes_.emplace_back(bytes.begin(), bytes.end());
    if (onWrite_)
        onWrite_(bytes);
    return true;
}

std::optional<std::uint8_t> ScriptedLink::readByte(std::uint32_t waitMs) {
    if (!open_)
        return std::nullopt;
    const std::uint32_t now = clock_.nowMs();
    if (!pending_.empty()) {
        // Signed distance, so that the clock's wrap-around does no harm.
        const auto due = static_cast<std::int32_t>(pending_.front().atMs - now);
        if (due <= 0 || static_cast<std::uint32_t>(due) <= waitMs) {
            if (due > 0)
                clock_.sleepMs(static_cast<std::uint32_t>(due));
            const std::uint8_t byte = pending_.front().byte;
            pending_.pop_front();
            return byte;
        }
    }
    clock_.sleepMs(waitMs);
    return std::nullopt;
}

bool ScriptedLink::dueNow() const {
    return open_ && !pending_.empty() && DueBy(pending_.front().atMs, clock_.nowMs());
}

void ScriptedLink::announce() {
    while (arrival_ && dueNow()) {
        const std::size_t before = pending_.size();
        auto handler = arrival_;  // the handler may replace itself
        handler();
        if (pending_.size() >= before)
            break;  // it took nothing: it is called again when more bytes come
    }
}

bool ScriptedLink::advanceUntil(const std::function<bool()>& done, std::uint32_t limitMs) {
    const std::uint32_t end = clock_.nowMs() + limitMs;
    announce();
    for (;;) {
        if (done && done())
            return true;
        const std::uint32_t now = clock_.nowMs();
        if (DueBy(end, now))
            return false;
        std::uint32_t step = end - now;
        if (auto timer = clock_.nextTimerMs())
            step = std::min(step, DueBy(*timer, now) ? 0u : *timer - now);
        // A due byte that the handler left unread is skipped here; counting it could hold the step
        // at 0 and the loop would stand still.
        if (open_ && !pending_.empty() && !DueBy(pending_.front().atMs, now))
            step = std::min(step, pending_.front().atMs - now);
        clock_.advance(step);
        announce();
    }
}

}  // namespace pellicor
