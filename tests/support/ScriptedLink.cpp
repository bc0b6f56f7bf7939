/*
 * Plays a link from memory: bytes queued with arrival times are handed out by timed reads, which
 * move the clock, and writes are recorded until a set call fails.
 */
#include "ScriptedLink.h"

namespace pellicor::test {

// The queue keeps call order and reads look only at its front, so add bytes in time order.
void ScriptedLink::arriveAt(std::uint32_t atMs, std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes)
        pending_.push_back({atMs, byte});
}

bool ScriptedLink::write(std::span<const std::uint8_t> bytes) {
    // Refused calls count too. Counting starts at 0, so failFrom_ 2 lets two calls through.
    const std::size_t call = writeCalls_++;
    if (!open_ || call >= failFrom_)
        return false;
    written_.insert(written_.end(), bytes.begin(), bytes.end());
    writes_.emplace_back(bytes.begin(), bytes.end());
    return true;
}

std::optional<std::uint8_t> ScriptedLink::readByte(std::uint32_t waitMs) {
    if (!open_)
        return std::nullopt;
    const std::uint32_t now = clock_.nowMs();
    if (!pending_.empty()) {
        // Signed distance, so that the clock's wrap-around does no harm.
        const auto due = static_cast<std::int32_t>(pending_.front().atMs - now);
        // At 100 with a byte due at 130, a wait of 50 sleeps 30 and returns it; a wait of 20
        // sleeps 20 and leaves it queued.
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

}  // namespace pellicor::test
