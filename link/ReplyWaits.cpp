#include "link/ReplyWaits.h"

#include <utility>

namespace pellicor {

ReplyWaits::~ReplyWaits() {
    stopAll(JobEnd::Cancelled);
}

ReplyWaits::Id ReplyWaits::wait(ReplyMatch match, std::uint32_t boundMs, Done done) {
    const Id id = nextId_++;
    waits_.push_back(Wait{.id = id, .match = std::move(match), .done = std::move(done)});
    const auto it = std::prev(waits_.end());
    it->bound = clock_.callAfter(boundMs, [this, it] {
        it->bound = 0;
        End(it, Answer{});
    });
    return id;
}

bool ReplyWaits::offer(const Frame& frame, std::int64_t arrivedMs) {
    for (auto it = waits_.begin(); it != waits_.end(); ++it) {
        if (it->match.matches(frame)) {
            Answer answer;
            answer.end = Answer::End::Replied;
            answer.frame = frame;
            answer.arrivedMs = arrivedMs;
            End(it, std::move(answer));
            return true;
        }
    }
    return false;
}

bool ReplyWaits::end(Id id) {
    for (auto it = waits_.begin(); it != waits_.end(); ++it) {
        if (it->id == id) {
            End(it, Answer{});
            return true;
        }
    }
    return false;
}

void ReplyWaits::stopAll(JobEnd why) {
    // The handlers may start new waits: those stay.
    std::list<Wait> ending;
    ending.swap(waits_);
    for (Wait& wait : ending) {
        if (wait.bound != 0)
            clock_.cancel(wait.bound);
    }
    for (Wait& wait : ending) {
        Answer answer;
        answer.end = Answer::End::Stopped;
        answer.stopReason = why;
        wait.done(std::move(answer));
    }
}

void ReplyWaits::End(std::list<Wait>::iterator wait, Answer answer) {
    if (wait->bound != 0)
        clock_.cancel(wait->bound);
    const Done done = std::move(wait->done);
    waits_.erase(wait);
    done(std::move(answer));
}

}  // namespace pellicor
