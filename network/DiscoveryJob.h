#pragma once
// Network discovery as a job (see link/Job.h): ask the adapter for its address list, ask each
// listed node for its type (command 0x15) and details (command 0x11), then walk the children the
// nodes report, level by level, until a level brings no new children. Every reply is handed to
// `deliver` (the main window's frame handler, which fills the node table and the address list)
// before the job goes on.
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
// Ends: normally with nodesReady. A first request that cannot be written shows "writefile error"
// and ends without nodesReady. Cancelled, it ends with nodesReady for the nodes whose type and
// details both came (a node interrupted between the two is left out). With the port lost it ends
// at once, without nodesReady and without a message: also when the loss shows first as a write
// that fails on a port that has closed (portGone then has the owner report the loss at once).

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
    NodeTable& table;
    AddressList& addressList;
    LastFrame& lastFrame;
    // Dispatches a received frame as the main window does (fills table and address list).
    std::function<void(const Frame&)> deliver;
    // Reports an error ("writefile error"), shown as a message box.
    std::function<void(const SessionError&)> message;
    // Discovery has found what it will find; the main window turns this into a queued call of
    // OnNodesReady.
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
    // dispatched, a failed write reported (WriteFailed).
    QCoro::Task<Answer> Ask(Bytes request);
    void Report(const QString& line);
    // A request was not taken: "writefile error" while the port is there; a port that has closed
    // meanwhile is gone (portGone), and the job stops as its lost handler would stop it.
    void WriteFailed();

    DiscoveryContext ctx_;
    int asked_ = 0;     // nodes asked so far
    int known_ = 0;     // nodes known to be asked: the listed ones and the children found so far
    JobRunner runner_;  // last: destroyed first, while the rest of the job still exists
};

}  // namespace pellicor
