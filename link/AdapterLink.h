#pragma once
// The session's line to the adapter: the serial port, the frame receiver that reads it while no
// job holds it, the queue of received frames with its turns, and the recorder that sees both
// directions. Its owner (the session) decides what a frame means; the link opens, configures,
// closes and releases the port, writes what it is asked to, drops what already waits, and tells
// the port's status texts and its loss.
//
// Receiving: while the receiver runs, the port's arrival handler drains the port into the thread
// form of the frame receiver, and every complete frame joins the queue, whole, with its arrival
// time (wall-clock milliseconds). One queued call per turn of the event loop takes up to 4,096
// frames from the front of the queue, in order, each once, and hands them to the owner between
// `turnBegins` and `turnEnds`; from the 512th frame on the turn ends once 8 ms have passed on the
// monotonic clock, and the frames left over wait for the next turn, so a flood leaves the window
// time to paint and answer. The turns are queued calls on the owner's object, so they run on its
// thread and end with it. Stopping the receiver drops what is queued: the frames of a closed port
// reach nothing.
//
// Requests: request() writes a request as writeBytewise() does and waits, on the link's clock,
// for the first received frame its ReplyMatch takes. A frame is offered to the waiting requests
// once the owner's frame handler has returned (the owner has logged and dispatched it), and the
// oldest waiting request that takes it gets it; several may wait at once. A request ends with its
// reply, with none when its bound passes (a reply arriving exactly at the bound is too late),
// NotWritten when a write failed, or stopped when the receiver stops or the port closes
// (Cancelled) or goes away (PortLost).

#include <QCoroTask>
#include <QObject>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "link/Clock.h"
#include "link/EventLink.h"
#include "link/Frame.h"
#include "link/FrameReceiver.h"
#include "link/FrameRecorder.h"
#include "link/PortDevice.h"
#include "link/ReplyWaits.h"
#include "link/Request.h"
#include "link/SerialPort.h"

namespace pellicor {

class AdapterLink {
  public:
    // What the link tells its owner.
    struct Handlers {
        // A status text of the port ("The port opening in COM3 9600", an open error, its loss).
        std::function<void(const std::string&)> status;
        // The open port went away on its own: it is closed and its status told.
        std::function<void()> lost;
        // A turn of received frames begins; each frame with its arrival time; the turn ends.
        std::function<void()> turnBegins;
        std::function<void(const Frame&, std::int64_t arrivedMs)> frame;
        std::function<void()> turnEnds;
    };

    // `turns` is the owner's object, whose queued calls carry the turns.
    AdapterLink(PortProvider& ports, Clock& clock, QObject& turns);
    ~AdapterLink();
    AdapterLink(const AdapterLink&) = delete;
    AdapterLink& operator=(const AdapterLink&) = delete;

    void setHandlers(Handlers handlers);
    // Where the recorder's records go.
    void setRecordSink(FrameRecorder::Sink sink) { recorder_.setSink(std::move(sink)); }

    // ---- The port ----
    std::vector<std::string> listPorts() { return port_.ListComPorts(); }
    // Opens the named port exclusively; false leaves it closed (lastOpenError() says why).
    bool open(const std::string& name);
    int lastOpenError() const { return port_.lastOpenError(); }
    // The baud-rate and data-mode indices and the flow flag, as SerialPort applies them; false
    // when the port could not be configured (it is then closed, the status says why).
    bool configure(int baudIndex, int dataModeIndex, bool flowControl) {
        return port_.ConfigurePort(baudIndex, dataModeIndex, flowControl);
    }
    bool isOpen() const { return port_.isOpen(); }
    const std::string& portName() const { return port_.portName(); }
    const SerialPort& port() const { return port_; }
    // The receiver stops (what is queued is dropped), the port closes, and the waiting requests
    // end, stopped.
    void close();
    // A write found the port gone before its device told the loss: the port is closed and the
    // loss told now as the lost handler tells it (its status text, then `lost`); the device's own
    // report, still queued, is dropped with the port.
    void portGone();
    // Reads and drops what already waits on the open port (writes nothing).
    void discardPendingInput();

    // ---- Writing ----
    // The bytes one per write, recorded as one record (a "cut short" one of the bytes before a
    // failed write); false when a write failed.
    bool writeBytewise(std::span<const std::uint8_t> bytes);
    // For a job's requests and waits, which hold the port's arrival handler meanwhile, and the
    // recorder they record through.
    EventLink& line() { return port_; }
    FrameRecorder& recorder() { return recorder_; }

    // ---- Receiving ----
    // Starts the receiver; bytes already waiting are read at once.
    void startReceiver();
    // Stops it: the arrival handler goes, the receiver starts afresh, the frames queued and not
    // yet handed over are dropped, and the waiting requests end, stopped.
    void stopReceiver();
    // Counts the receiver's stops: what was queued (or posted by the owner) during one run can
    // tell whether the port has been closed since.
    std::uint64_t receiverRuns() const { return receiverRuns_; }

    // ---- Requests (see above) ----
    // Writes the request, one byte per write and recorded, and gives back its reply.
    QCoro::Task<Answer> request(std::vector<std::uint8_t> frame, ReplyMatch match,
                                std::uint32_t boundMs);
    // The wait alone, for a request its owner has written already: done is told its answer, and
    // endWait() ends it early without a reply (false when it has ended already).
    ReplyWaits::Id awaitReply(ReplyMatch match, std::uint32_t boundMs, ReplyWaits::Done done);
    bool endWait(ReplyWaits::Id id) { return waits_.end(id); }
    // A frame that a job read off the port and the owner has dispatched: offered to the waiting
    // requests as a frame of the receiver is.
    void offer(const Frame& frame, std::int64_t arrivedMs) { waits_.offer(frame, arrivedMs); }

  private:
    void StopReceiving();
    // Ends the waiting requests: the port went away, or was closed.
    void EndWaits();
    void Receive();
    void Post(const Frame& frame);
    void HandleTurn(std::uint64_t run);
    void QueueTurn();

    struct PostedFrame {
        Frame frame;
        std::int64_t arrivedMs;
    };

    Clock& clock_;
    QObject& turns_;
    Handlers handlers_;
    FrameRecorder recorder_{clock_};
    SerialPort port_;
    FrameReceiver receiver_{FrameReceiver::Form::Thread};
    std::uint64_t receiverRuns_ = 0;
    std::deque<PostedFrame> posted_;
    bool turnQueued_ = false;
    bool lost_ = false;  // the open port went away; until the next opening
    // Destroyed before the port: a request that a stopped wait resumes still finds it.
    ReplyWaits waits_{clock_};
};

}  // namespace pellicor
