#include "link/AdapterLink.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <coroutine>

#include "link/ReceiveThreadProc.h"
#include "link/SendFrame.h"

namespace pellicor {

namespace {

// Received frames handed over in one turn of the event loop at most, and the time a turn may take
// (on the monotonic clock, whatever the link's clock says); more wait for the next turn. The time
// bound counts from the 512th frame on: a burst of that many is handled in one turn.
constexpr std::size_t kFramesPerTurn = 4096;
constexpr std::size_t kFramesBeforeTimeBound = 512;
constexpr qint64 kTurnNs = 8'000'000;

// A request's wait for its reply, resumed by its end.
class ReplyAwait {
  public:
    ReplyAwait(AdapterLink& link, ReplyMatch match, std::uint32_t boundMs)
        : link_(link), match_(std::move(match)), boundMs_(boundMs) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        link_.awaitReply(std::move(match_), boundMs_, [this, handle](Answer answer) {
            answer_ = std::move(answer);
            handle.resume();
        });
    }
    Answer await_resume() { return std::move(answer_); }

  private:
    AdapterLink& link_;
    ReplyMatch match_;
    std::uint32_t boundMs_;
    Answer answer_;
};

}  // namespace

AdapterLink::AdapterLink(PortProvider& ports, Clock& clock, QObject& turns)
    : clock_(clock), turns_(turns), port_(ports) {
    port_.setStatusHandler([this](const std::string& text) {
        if (handlers_.status)
            handlers_.status(text);
    });
    port_.setLostHandler([this] {
        lost_ = true;
        if (handlers_.lost)
            handlers_.lost();
        EndWaits();  // when the owner has not stopped the receiver
    });
}

AdapterLink::~AdapterLink() {
    EndWaits();
    port_.setArrivalHandler({});
    port_.setStatusHandler({});
    port_.setLostHandler({});
}

void AdapterLink::setHandlers(Handlers handlers) {
    handlers_ = std::move(handlers);
}

bool AdapterLink::open(const std::string& name) {
    lost_ = false;
    return port_.OpenPort(name);
}

void AdapterLink::close() {
    StopReceiving();
    port_.ClosePort();
    // After the port has closed: a request that an ending read starts finds it closed.
    EndWaits();
}

void AdapterLink::portGone() {
    port_.ClosePort();
    lost_ = true;
    if (handlers_.status)
        handlers_.status(PortGoneText(port_.portName()));
    if (handlers_.lost)
        handlers_.lost();
    EndWaits();
}

void AdapterLink::EndWaits() {
    waits_.stopAll(lost_ ? JobEnd::PortLost : JobEnd::Cancelled);
}

QCoro::Task<Answer> AdapterLink::request(std::vector<std::uint8_t> frame, ReplyMatch match,
                                         std::uint32_t boundMs) {
    if (!writeBytewise(frame)) {
        Answer answer;
        answer.end = Answer::End::NotWritten;
        co_return answer;
    }
    co_return co_await ReplyAwait(*this, std::move(match), boundMs);
}

ReplyWaits::Id AdapterLink::awaitReply(ReplyMatch match, std::uint32_t boundMs,
                                       ReplyWaits::Done done) {
    return waits_.wait(std::move(match), boundMs, std::move(done));
}

void AdapterLink::discardPendingInput() {
    while (port_.readByte(0)) {
    }
}

bool AdapterLink::writeBytewise(std::span<const std::uint8_t> bytes) {
    return WriteBytewise(port_, bytes, &recorder_);
}

void AdapterLink::Receive() {
    ReceiveThreadProc(
        port_, receiver_, [this](const Frame& frame) { Post(frame); }, &recorder_);
}

void AdapterLink::startReceiver() {
    receiver_.reset();
    recorder_.receiverRestarted();
    port_.setArrivalHandler([this] { Receive(); });
    // Bytes that came in after the last job's read are already waiting: take them now, the
    // arrival notification only reports bytes that are new.
    Receive();
}

void AdapterLink::stopReceiver() {
    StopReceiving();
    EndWaits();
}

void AdapterLink::StopReceiving() {
    port_.setArrivalHandler({});
    receiver_.reset();
    recorder_.receiverRestarted();
    // Frames queued by this run and not handed over yet belong to a closed port: they are
    // dropped, so nothing reaches the emptied lists and log after Close Port.
    ++receiverRuns_;
    posted_.clear();
    turnQueued_ = false;
}

void AdapterLink::Post(const Frame& frame) {
    // Every frame joins the queue whole, with its arrival time; one queued call takes the queue
    // from the event loop.
    posted_.push_back({frame, clock_.wallMs()});
    if (!turnQueued_)
        QueueTurn();
}

void AdapterLink::QueueTurn() {
    turnQueued_ = true;
    const std::uint64_t run = receiverRuns_;
    QMetaObject::invokeMethod(
        &turns_, [this, run] { HandleTurn(run); }, Qt::QueuedConnection);
}

// One turn of received frames: each is taken from the front and handed over once, in the order
// received. The owner's handling of a frame may run a nested event loop (a message box), which
// hands over the frames behind it first, or close the port, which ends the turn.
void AdapterLink::HandleTurn(std::uint64_t run) {
    if (run != receiverRuns_)
        return;  // queued by a run that has been stopped
    turnQueued_ = false;
    if (handlers_.turnBegins)
        handlers_.turnBegins();
    QElapsedTimer turn;
    turn.start();
    for (std::size_t n = 0; n < kFramesPerTurn && !posted_.empty() && run == receiverRuns_ &&
                            (n < kFramesBeforeTimeBound || turn.nsecsElapsed() < kTurnNs);
         ++n) {
        const PostedFrame posted = std::move(posted_.front());
        posted_.pop_front();
        if (handlers_.frame)
            handlers_.frame(posted.frame, posted.arrivedMs);
        // Dispatched: now it may be a waiting request's reply (unless the port closed meanwhile).
        if (run == receiverRuns_)
            waits_.offer(posted.frame, posted.arrivedMs);
    }
    if (handlers_.turnEnds)
        handlers_.turnEnds();
    if (!posted_.empty() && !turnQueued_ && run == receiverRuns_)
        QueueTurn();
}

}  // namespace pellicor
