#pragma once
// Network discovery as a job (see link/Job.h): ask the adapter for its address list, ask each
// listed node for its type (command 0x15) and details (command 0x11), then walk the children the
// nodes report, level by level, until a level brings no new children. The job builds what it finds
// itself, as a DiscoveryResult (network/NodeTable.h): it starts from the table and the address
// list it is given, takes every reply into them as the protocol's table operations do (0x13
// replaces the list, 0x15 appends, 0x11 fills), and reads them to choose its next questions (the
// listed addresses, the children of the entries it added). Every reply is first handed to
// `deliver` (the owner's dispatch of a received frame, all but its table part: the log line and
// whatever else the frame does); after each reply 0x13, 0x15 or 0x11 and at the end, `found` gets
// the result, which the owner's network state applies.
//
// Pacing: after each node's command 0x15, 200 ms for the nodes of the address list and 500 ms in
// the child walk; 1 ms after each node. Each request waits up to 2.7 s for a frame (any frame
// counts) and is repeated once when none came.
//
// Bounds: the walk never queries more nodes than the table has room for, stops when it is full,
// takes children only from entries that hold them (child counts 1 to 4), and does not query a
// child whose short address was already asked in this run or is already in the table, so loops
// in the reported tree end.
//
// Ends: normally with nodesReady (the result then says Found). A first request that cannot be
// written shows "writefile error" and ends without nodesReady. Cancelled, it ends with nodesReady
// for the nodes whose type and details both came (a node interrupted between the two is left out).
// With the port lost it ends at once, without nodesReady and without a message: also when the loss
// shows first as a write that fails on a port that has closed (portGone then has the owner report
// the loss at once). The last result says which (NotAsked, Cancelled, PortLost), with what was
// found until then.

#include <cstdint>
#include <functional>
#include <string>

#include "link/Clock.h"
#include "link/EventLink.h"
#include "link/Frame.h"
#include "link/FrameRecorder.h"
#include "link/Job.h"
#include "link/Request.h"
#include "link/SessionError.h"
#include "network/NodeTable.h"
#include "protocol/Commands.h"

namespace pellicor {

struct DiscoveryContext {
    EventLink& link;
    Clock& clock;
    // What the run starts from, and then its own table and list as it changes them: replies 0x15
    // append at the table's node count, and without a reply 0x13 the list stays.
    NodeTable table;
    AddressList addressList;
    LastFrame& lastFrame;
    // Dispatches a received frame as every received frame is, but for its table part.
    std::function<void(const Frame&)> deliver;
    // What the run has found: after each reply that changed it, and once at the end.
    std::function<void(const DiscoveryResult&)> found;
    // Reports an error ("writefile error"), shown as a message box.
    std::function<void(const SessionError&)> message;
    // Discovery has found what it will find; the session adds the rows of its nodes in a queued
    // call (addDiscoveredRows) and tells the front ends by `nodesReady`.
    std::function<void()> nodesReady;
    // What it is doing: "Asking node 3 of 7".
    std::function<void(const JobProgress&)> progress;
    // Gets every request written and every byte read (none: nothing is recorded).
    FrameRecorder* recorder = nullptr;
    // A request was not taken because the port has gone (it closed in the write): the owner
    // reports the loss now, as its lost handler would, and the job then ends PortLost.
    std::function<void()> portGone = {};
};

class DiscoveryJob final : public Job {
  public:
    explicit DiscoveryJob(DiscoveryContext ctx) : ctx_(std::move(ctx)) {}

    // What the run has found so far; at its end, what it found and how it ended.
    DiscoveryResult result() const;

  private:
    QCoro::Task<> Run() override;
    JobRunner& runner() override { return runner_; }
    // One node: command 0x15, the pause, command 0x11 only when 0x15 got a frame (fill index
    // grows when that got one too), then 1 ms.
    QCoro::Task<> QueryNode(ShortAddress address, std::uint32_t pauseMs);
    // The 7-byte request (command, the two address bytes) in one write, then a wait for a frame;
    // one more attempt when none came. 1 when a frame arrived; 0 when none did, when the write
    // failed (then "writefile error" has been shown, or the job has stopped as the port is gone)
    // or when the job was stopped.
    QCoro::Task<int> SendWithRetry(std::uint8_t command, ShortAddress address);
    // One request in one write and the wait for its reply, where any frame counts; the frame is
    // dispatched and taken into the run's table and list, a failed write reported (WriteFailed).
    QCoro::Task<Answer> Ask(Bytes request);
    // A received frame as a reply of this run; what it changed goes to `found`.
    void Take(const Frame& frame);
    // The run's end: the last result goes to `found`, nodesReady when the rows are to come, then
    // the job finishes.
    void End(DiscoveryResult::State state, bool ready);
    // How a stopped run ended: PortLost or Cancelled.
    DiscoveryResult::State Stopped();
    void Report(const QString& line);
    // A request was not taken: "writefile error" while the port is there; a port that has closed
    // meanwhile is gone (portGone), and the job stops as its lost handler would stop it.
    void WriteFailed();

    DiscoveryContext ctx_;
    DiscoveryResult::State state_ = DiscoveryResult::State::Running;
    int asked_ = 0;     // nodes asked so far
    int known_ = 0;     // nodes known to be asked: the listed ones and the children found so far
    JobRunner runner_;  // last: destroyed first, while the rest of the job still exists
};

}  // namespace pellicor
