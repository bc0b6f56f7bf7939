#pragma once
// The requests on the adapter link that wait for their replies while the receiver runs. Each
// wait has its ReplyMatch and its bound on the link's clock; every received frame, once its owner
// has dispatched it, is offered to the waits, and the oldest wait whose match takes it gets it.
// A wait ends once: with its reply, with no reply when its bound passes (a reply arriving exactly
// at the bound is too late: the bound's timer has run first), or when its owner ends it (one
// wait, or every wait when the receiver stops or the port goes away).
//
// An end runs the wait's done handler after the wait has left the list, so the handler may start
// new waits or end others; the waits it starts are not ended by the end that is running.

#include <cstdint>
#include <functional>
#include <list>

#include "link/Clock.h"
#include "link/Frame.h"
#include "link/Job.h"
#include "link/Request.h"

namespace pellicor {

class ReplyWaits {
  public:
    using Id = std::uint64_t;
    using Done = std::function<void(Answer)>;

    explicit ReplyWaits(Clock& clock) : clock_(clock) {}
    // Waits still running are ended as stopped (cancelled).
    ~ReplyWaits();
    ReplyWaits(const ReplyWaits&) = delete;
    ReplyWaits& operator=(const ReplyWaits&) = delete;

    // Waits for the frame that the match takes, for boundMs from now; done is told the answer.
    // Only frame matches are waited for this way (a raw match takes no frame: it ends at its
    // bound without a reply).
    Id wait(ReplyMatch match, std::uint32_t boundMs, Done done);
    // A received frame, dispatched: the oldest wait whose match takes it ends with it. False when
    // no wait took it.
    bool offer(const Frame& frame, std::int64_t arrivedMs);
    // Ends one wait now without a reply (NoReply); false when it has ended already.
    bool end(Id id);
    // Ends every waiting request now, stopped for this reason.
    void stopAll(JobEnd why);
    std::size_t waiting() const { return waits_.size(); }

  private:
    struct Wait {
        Id id = 0;
        ReplyMatch match;
        Clock::TimerId bound = 0;
        Done done;
    };
    void End(std::list<Wait>::iterator wait, Answer answer);

    Clock& clock_;
    std::list<Wait> waits_;  // in the order they were started
    Id nextId_ = 1;
};

}  // namespace pellicor
